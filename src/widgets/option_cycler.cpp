#include "widgets/option_cycler.h"

#include <cstring>

#include "console/conio.h"
#include "console/keys.h"
#include "widgets/ending_keys.h"
#include "widgets/key_reader.h"

namespace {

constexpr int label_active = 112;  // black on light grey
constexpr int value_active = 30;   // yellow on blue
constexpr int label_idle = 23;     // light grey on blue, the main screen's labels
constexpr int value_idle = 31;     // white on blue

// The keys that leave the field and what the call returns for each.
constexpr ending_key cycler_ending_keys[] = {
    {key_enter, 1}, {key_down, 1}, {key_esc, 0}, {key_up, -1}, {key_f10, 255},
};

void draw_label(int column, int row, const char* label, int attr) {
    gotoxy(column, row);
    textattr(attr);
    cprintf("%s:", label);
}

void draw_value(int column, int row, int width, const char* name, int attr) {
    gotoxy(column, row);
    textattr(attr);
    cprintf("%-*.*s", width, width, name ? name : "");
}

}  // namespace

int16_t cycle_option(int16_t column, int16_t row, const char* label, int16_t last, int16_t width,
                     const char* const* names, int16_t* index) {
    if (!label) label = "";
    if (width < 0) width = 0;
    if (last < 0) last = 0;  // a table always has its name 0
    const int value_column = column + int(std::strlen(label)) + 2;

    int i = *index;
    if (i < 0 || i > last) i = 0;

    draw_label(column, row, label, label_active);
    int16_t result = 0;
    for (bool done = false; !done;) {
        draw_value(value_column, row, width, names[i], value_active);
        const int key = read_key();
        if (auto ending = ending_result(cycler_ending_keys, key)) {
            result = *ending;
            done = true;
        } else if (key == ',' || key == key_left) {
            --i;  // the previous name
        } else if (key == '.' || key == key_right) {
            ++i;  // the next name
        }
        if (i < 0) i = last;
        if (i > last) i = 0;
    }

    draw_label(column, row, label, label_idle);
    draw_value(value_column, row, width, names[i], value_idle);
    *index = int16_t(i);
    return result;
}
