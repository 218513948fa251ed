/*
 * Carries out a run as steps that hand back their results instead of printing them. In a form run,
 * program_start fills the shared form_rec, each run_hotlap_cycle edits it and makes the files from
 * it, and program_end saves it, so the calls need that order and one cycle starts from what the
 * last one left. run_sheet_only works on local records instead, reading the settings once for all
 * its hotlaps.
 */
#include "driver/program.h"

#include <chrono>

#include "console/conio.h"
#include "widgets/key_reader.h"
#include "driver/entry_form.h"
#include "driver/form_rules.h"
#include "driver/help_box.h"
#include "driver/main_screen.h"
#include "driver/settings_file.h"
#include "platform/own_window.h"
#include "platform/conventions.h"
#include "sheet/archive.h"
#include "sheet/sheet_format.h"
#include "sheet/sheet_writer.h"

const char* const closing_message = "Thank you for using the Pitcard Creator";
const char* const close_window_prompt = "\nPress any key to close this window.";

namespace {

// The Pitcard's outcome; for one written, what became of its setup file.
void add_sheet_outcome(run_report& report, const sheet_outcome& sheet) {
    report.push_back({step_kind::sheet, sheet.result});
    if (sheet.written) report.back().setup = sheet.setup;
}

// %3d keeps the line at 25 columns from 0% to 100%, so each call covers the one before; a change
// to this text needs the same change to packing_erase.
const char packing_format[] = "Packing ZIP file ... %3d%%";
const char packing_erase[] = "                         ";  // as wide as the line at 100%

}  // namespace

void show_packing_in_form(int percent) {
    gotoxy(5, 21);
    if (percent < 0)
        cprintf("%s", packing_erase);
    else
        cprintf(packing_format, percent);
    console_flush();
}

void show_packing_on(std::FILE* err, int percent) {
    if (percent < 0)
        std::fprintf(err, "\r%s\r", packing_erase);
    else {
        std::fputc('\r', err);
        std::fprintf(err, packing_format, percent);
    }
    std::fflush(err);
}

step_result start_record(form_record& form, const form_names& names, const settings_place& settings) {
    form = default_form();
    // The record keeps a copy of the path, written as the system shows
    // paths (on Windows with backslashes); the file is always found through
    // the full path, since nothing reads this copy back.
    form.settings_path = platform::shown_path(settings.path);
    // A settings file that is absent or refused leaves the defaults standing, and the run goes on.
    // The names come after the load so that the command line wins over saved ones.
    step_result loaded = load_settings(settings, form);
    if (names.hotlap) form.hotlap_file = *names.hotlap;
    if (names.setup) form.setup_file = *names.setup;
    return loaded;
}

step_result program_start(const form_names& names, const settings_place& settings) {
    clrscr();
    puttext(1, 1, 80, 25, main_screen);
    use_help_box(false);  // F1 anywhere; the form shows the cursor later
    return start_record(form_rec, names, settings);
}

// Any key but Y or y counts as no. The key is echoed after the prompt, so erase must be at least
// one column wider than the prompt: 24 characters and the key need 25 spaces.
bool ask_yes_no(const char* prompt, const char* erase) {
    gotoxy(5, 21);
    cprintf("%s", prompt);
    int key = read_key_echo();
    gotoxy(5, 21);
    cprintf("%s", erase);
    return key == 'Y' || key == 'y';
}

cycle_result run_hotlap_cycle() {
    cycle_result cycle;
    textattr(31);
    // The window limits the clearing to the form's area. The full screen is set again before the
    // form runs, because gotoxy counts from the window's corner and the prompts rely on screen
    // positions.
    window(25, 4, 75, 21);
    clrscr();
    window(1, 1, 80, 25);
    run_entry_form(form_rec);
    if (ask_yes_no("Create Pitcard (Y/N) ? ", "                         ")) {
        const sheet_outcome sheet = make_sheet(form_rec);
        add_sheet_outcome(cycle.steps, sheet);
        if (ask_yes_no("Create ZIP file (Y/N) ? ", "                         ")) {
            archive_options packing;
            packing.progress = show_packing_in_form;
            cycle.steps.push_back({step_kind::archive, zip_hotlap(form_rec, sheet, packing)});
        }
    } else {
        cycle.steps.push_back({step_kind::sheet, step_result::declined(form_rec.hotlap_file)});
    }
    cycle.another = ask_yes_no("Process another Hotlap (Y/N) ? ", "                                ");
    return cycle;
}

step_result program_end(const settings_place& settings) {
    step_result saved = save_settings(settings.path, form_rec);
    textattr(7);
    clrscr();
    console_flush();
    return saved;
}

void show_pitcards_on(std::FILE* err, int done, int all) {
    char line[64];
    // With 12 hotlaps the widest line is "Pitcards 12/12", so 14 columns are blanked.
    const int n = std::snprintf(line, sizeof line, "Pitcards %d/%d", all, all);  // as wide as it gets
    if (done < 0)
        std::fprintf(err, "\r%*s\r", n > 0 ? n : 0, "");
    else
        std::fprintf(err, "\rPitcards %d/%d", done, all);
    std::fflush(err);
}

run_report run_sheet_only(const form_names& names, bool zip, const settings_place& settings,
                          const std::vector<std::string>& more_hotlaps,
                          const std::function<void(int done, int all)>& progress) {
    run_report report;
    form_record start;
    report.push_back({step_kind::settings_read, start_record(start, names, settings)});
    const int all = 1 + int(more_hotlaps.size());
    const auto began = std::chrono::steady_clock::now();
    bool shown = false;
    for (int i = 0; i < all; ++i) {
        // A single hotlap or a batch done within half a second shows no count. Once shown, it is
        // updated before each further hotlap, with i as the number already finished.
        if (progress && all > 1 &&
            (shown || std::chrono::steady_clock::now() - began >= std::chrono::milliseconds(500))) {
            shown = true;
            progress(i, all);
        }
        // Each hotlap gets a fresh copy, so nothing form_as_offered changes for one reaches the
        // next. Hotlap 0 keeps the name already in start; hotlap i takes more_hotlaps[i - 1].
        form_record form = start;
        if (i > 0) form.hotlap_file = more_hotlaps[size_t(i - 1)];
        form = form_as_offered(form);
        const sheet_outcome sheet = make_sheet(form);
        add_sheet_outcome(report, sheet);
        if (zip) {
            // Progress only for a player watching standard error.
            archive_options packing;
            if (platform::error_output_is_terminal())
                packing.progress = [](int percent) { show_packing_on(stderr, percent); };
            report.push_back({step_kind::archive, zip_hotlap(form, sheet, packing)});
        }
    }
    if (shown) progress(-1, all);
    return report;
}
