#include "driver/entry_form.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dos/cp437.h"
#include "driver/form_rules.h"
#include "driver/help_box.h"
#include "record/form_fields.h"
#include "platform/conventions.h"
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
    char* value = text_of(form, f);
    if (!f.lookup_title) {
        std::string text = value;
        edit_field(value_column, f.row, text, text_kind::free_text, f.size - 1, f.width, active_attr, idle_attr);
        std::memcpy(value, text.c_str(), std::min(text.size(), f.size - 1) + 1);
        return;
    }
    // The record keeps its file names in code page 437 and in its own
    // size; the field edits them as the system spells them. A name the
    // record cannot hold keeps the record's value.
    std::string text = cp437_to_utf8(value), cp437;
    edit_field(value_column, f.row, text, text_kind::file_name, platform::longest_path_bytes, f.width, active_attr,
               idle_attr, &lookup);
    if (utf8_to_cp437(text, cp437) && cp437.size() < f.size) std::memcpy(value, cp437.c_str(), cp437.size() + 1);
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
