#include "driver/entry_form.h"

#include <cstring>

#include "driver/help_box.h"
#include "record/form_record.h"
#include "record/option_names.h"
#include "widgets/key_reader.h"
#include "widgets/line_editor.h"
#include "widgets/option_cycler.h"
#include "driver/form_rules.h"

namespace {

constexpr int value_column = 25;
constexpr int active_attr = 112;  // black on light grey
constexpr int idle_attr = 31;     // white on blue

// The two file-name rows look their names up in the file selector.
constexpr file_lookup hotlap_lookup{"Hotlap Files", "*.HL?"};
constexpr file_lookup setup_lookup{"Setup Files", "*.CS?"};

// The form's text rows: where each is, how wide, and its file lookup.
struct text_row {
    int row;
    int width;
    const file_lookup* lookup;
};
constexpr text_row hotlap_row{4, 50, &hotlap_lookup};
constexpr text_row setup_row{5, 50, &setup_lookup};
constexpr text_row lap_time_row{8, 12, nullptr};
constexpr text_row driver_row{16, 50, nullptr};
constexpr text_row email_row{17, 50, nullptr};
constexpr text_row url_row{18, 50, nullptr};
constexpr text_row comment_row{19, 50, nullptr};

template <size_t N>
void edit_text(const text_row& r, char (&field)[N]) {
    edit_field(value_column, r.row, field, N, r.width, active_attr, idle_attr, r.lookup);
}

// The cursor shows for the text fields and hides for the choices; the help
// box hides and brings it back only while it shows.
void show_cursor(bool on) {
    set_cursor(on ? 'O' : 'H');
    use_help_box(on);
}

}  // namespace

int16_t circuit_from_name(const char* name) {
    size_t len = std::strlen(name);
    if (len == 0) return 0;
    int c = static_cast<unsigned char>(name[len - 1]);
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    int index = c - 64;
    return int16_t(index >= 0 && index <= circuit_last ? index : 0);
}

int laptime_from_name(const char* name, char* out) {
    // The lap's own name, without its folders: the game's folder is named
    // GP2 too, and a folder's digits are no part of the time. Its first
    // "GP2", in any case, is skipped.
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    const char* scan = name;
    for (const char* c = name; c[0] && c[1] && c[2]; ++c)
        if ((c[0] == 'G' || c[0] == 'g') && (c[1] == 'P' || c[1] == 'p') && c[2] == '2') {
            scan = c + 3;
            break;
        }
    if (*scan == 0) return 0;  // nothing to scan: the lap time keeps its text

    // The field holds 15 characters: the first 13 digits with ':' and '.'.
    // Further digits are dropped, so a long run of digits never runs past it.
    constexpr size_t room = 15;
    size_t n = 0;
    for (; *scan; ++scan) {
        if (*scan >= '0' && *scan <= '9' && n < room) out[n++] = *scan;
        if (n == 1) out[n++] = ':';
        if (n == 4) out[n++] = '.';
        out[n] = 0;
    }
    return 0;
}

void run_entry_form(form_record& form) {
    show_cursor(true);
    edit_text(hotlap_row, form.hotlap_file);
    edit_text(setup_row, form.setup_file);
    form.circuit = circuit_from_name(form.hotlap_file);

    show_cursor(false);
    cycle_option(16, 7, "Circuit", circuit_last, 13, circuit_names, &form.circuit);

    show_cursor(true);
    laptime_from_name(form.hotlap_file, form.lap_time);
    edit_text(lap_time_row, form.lap_time);

    show_cursor(false);
    cycle_option(7, 9, "Performance Data", performance_last, 7, performance_names, &form.performance);
    cycle_option(9, 11, "Control Method", control_last, 8, control_names, &form.control);
    apply_keyboard_rule(form);
    cycle_option(10, 12, "Steering Help", help_last, 7, help_names, &form.steering_help);
    cycle_option(5, 13, "Opposite Lock Help", help_last, 7, help_names, &form.opposite_lock_help);
    cycle_option(10, 14, "Throttle Help", help_last, 7, help_names, &form.throttle_help);

    show_cursor(true);
    edit_text(driver_row, form.driver);
    edit_text(email_row, form.email);
    edit_text(url_row, form.url);
    edit_text(comment_row, form.comment);
}
