#include "driver/entry_form.h"

#include "driver/form_rules.h"
#include "driver/help_box.h"
#include "platform/conventions.h"
#include "record/form_fields.h"
#include "record/form_record.h"
#include "widgets/key_reader.h"
#include "widgets/line_editor.h"
#include "widgets/option_cycler.h"

namespace {

constexpr int active_attr = 112;  // black on light grey
constexpr int idle_attr = 31;     // white on blue

void edit_text(const form_field& f, form_record& form) {
    // The file-name rows look their names up in the file selector.
    const file_lookup lookup{f.lookup_title, f.lookup_pattern};
    // A file name as long as the system opens; a code page 437 text as long
    // as its field in the settings' image holds.
    const size_t longest = f.file_name ? platform::longest_path_bytes : f.size - 1;
    edit_field(value_column, f.row, text_of(form, f), f.file_name ? text_kind::file_name : text_kind::free_text,
               longest, f.width, active_attr, idle_attr, f.lookup_title ? &lookup : nullptr);
}

void choose(const form_field& f, form_record& form) {
    cycle_option(int16_t(label_column(f)), int16_t(f.row), f.label, int16_t(f.last), int16_t(f.width), f.names,
                 &choice_of(form, f));
}

// The cursor shows for the text fields and hides for the choices; the help
// box hides and brings it back only while it shows.
void show_cursor(bool on) {
    set_cursor(on ? 'O' : 'H');
    use_help_box(on);
}

}  // namespace

void run_entry_form(form_record& form) {
    bool first = true;
    bool cursor_on = false;
    for (const form_field* f : fields_on_form()) {
        before_offering(*f, form);
        const bool text = f->kind == field_kind::text;
        // The cursor changes only between a text and a choice.
        if (first || text != cursor_on) show_cursor(text);
        first = false;
        cursor_on = text;
        if (text) {
            edit_text(*f, form);
        } else {
            choose(*f, form);
        }
        after_leaving(*f, form);
    }
}
