#include "driver/entry_form.h"

#include <cstring>

#include "widgets/key_reader.h"
#include "widgets/line_editor.h"
#include "widgets/option_cycler.h"
#include "record/form_record.h"
#include "record/option_names.h"
#include "driver/form_rules.h"

namespace {

constexpr int value_column = 25;
constexpr int active_attr = 112;
constexpr int idle_attr = 31;

template <size_t N>
void edit_text(int row, char (&field)[N], int width) {
    edit_field(value_column, row, field, N, width, active_attr, idle_attr);
}

void show_cursor(bool on) {
    cursor_shown = on ? 1 : 0;
    set_cursor(on ? 'O' : 'H');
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
    const char* scan = std::strstr(name, "GP2");
    scan = scan ? scan + 3 : name;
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

void run_entry_form() {
    show_cursor(true);
    edit_text(4, form_rec.hotlap_file, 50);
    edit_text(5, form_rec.setup_file, 50);
    form_rec.circuit = circuit_from_name(form_rec.hotlap_file);

    show_cursor(false);
    cycle_option(16, 7, "Circuit", circuit_last, 13, circuit_names, &form_rec.circuit);

    show_cursor(true);
    laptime_from_name(form_rec.hotlap_file, form_rec.lap_time);
    edit_text(8, form_rec.lap_time, 12);

    show_cursor(false);
    cycle_option(7, 9, "Performance Data", performance_last, 7, performance_names, &form_rec.performance);
    cycle_option(9, 11, "Control Method", control_last, 8, control_names, &form_rec.control);
    apply_keyboard_rule(form_rec);
    cycle_option(10, 12, "Steering Help", help_last, 7, help_names, &form_rec.steering_help);
    cycle_option(5, 13, "Opposite Lock Help", help_last, 7, help_names, &form_rec.opposite_lock_help);
    cycle_option(10, 14, "Throttle Help", help_last, 7, help_names, &form_rec.throttle_help);

    show_cursor(true);
    edit_text(16, form_rec.driver, 50);
    edit_text(17, form_rec.email, 50);
    edit_text(18, form_rec.url, 50);
    edit_text(19, form_rec.comment, 50);
}
