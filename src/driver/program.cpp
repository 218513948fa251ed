#include "driver/program.h"

#include "console/conio.h"
#include "dos/cp437.h"
#include "widgets/key_reader.h"
#include "driver/entry_form.h"
#include "driver/help_box.h"
#include "record/form_record.h"
#include "driver/main_screen.h"
#include "driver/settings_file.h"
#include "sheet/archive.h"
#include "sheet/sheet_writer.h"

const char* const closing_message = "Thank you for using the Pitcard Creator";

void program_start(int argc, char** argv, const std::string& settings_path) {
    clrscr();
    puttext(1, 1, 80, 25, main_screen);
    use_help_box(false);  // F1 anywhere; the form shows the cursor later
    // The record keeps a copy of the path (cut to its field); the file is
    // always found through the full path.
    // The record holds code page 437; a path without that form is kept as
    // its bytes, since nothing reads this copy back.
    std::string shown;
    if (!utf8_to_cp437(settings_path, shown)) shown = settings_path;
    copy_text(form_rec.settings_path, shown.c_str());
    load_settings(settings_path, form_rec);
    if (argc > 1) copy_text(form_rec.hotlap_file, argv[1]);
    if (argc > 2) copy_text(form_rec.setup_file, argv[2]);
}

bool ask_yes_no(const char* prompt, const char* erase) {
    gotoxy(5, 21);
    cprintf("%s", prompt);
    int key = read_key_echo();
    gotoxy(5, 21);
    cprintf("%s", erase);
    return key == 'Y' || key == 'y';
}

bool run_hotlap_cycle() {
    textattr(31);
    window(25, 4, 75, 21);
    clrscr();
    window(1, 1, 80, 25);
    run_entry_form();
    if (ask_yes_no("Create Pitcard (Y/N) ? ", "                         ")) {
        write_sheet(form_rec);
        if (ask_yes_no("Create ZIP file (Y/N) ? ", "                         ")) zip_hotlap(form_rec);
    }
    return ask_yes_no("Process another Hotlap (Y/N) ? ", "                                ");
}

void program_end(const std::string& settings_path) {
    save_settings(settings_path, form_rec);
    textattr(7);
    clrscr();
    console_flush();
}
