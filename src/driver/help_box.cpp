/*
 * Builds the help picture once, as a constant made at start-up, and lays it over the screen on
 * request. use_help_box registers a handler that calls show_help, which saves the cells under the
 * box, draws it, waits for a key and puts the cells back. The cursor flag given at registration
 * decides whether the cursor is touched.
 */
#include "driver/help_box.h"

#include "console/cell_picture.h"
#include "console/conio.h"
#include "widgets/key_reader.h"

namespace {

struct help_picture : cell_picture<16, 4, help_box_cols, help_box_rows> {
    help_picture() {
        for (int r = 4; r <= 21; ++r) fill(16, 64, r, ' ', 79);
        box(16, 4, 64, 21, double_lines, 79);
        for (int c = 17; c <= 63; ++c) recolour(c, 5, 76);
        put(22, 5, "\"HotLap Drivers shouldn't need help\"", 76);
        put(34, 6, "PITCARD v1.00", 79);
        put(19, 8, "This program will make it easier to create", 79);
        put(19, 9, "Hotlap templates, so people can see at a", 79);
        put(19, 10, "glance all about how you made you such a", 79);
        put(19, 11, "fast lap. The template file created will", 79);
        put(19, 12, "have the same name as the hotlap but with", 79);
        put(19, 13, "a .HT? file extension. Please include them", 79);
        put(19, 14, "in the ZIP along with your hotlaps.", 79);
        put(19, 16, "F1 - ", 78);
        put(24, 16, "This Help box", 79);
        put(19, 17, "F2 - ", 78);
        put(24, 17, "File Selector", 79);
        put(38, 17, "(future versions)", 71);
        put(19, 18, "Left & Right Arrow Keys - ", 78);
        put(45, 18, "Cycle options", 79);
        put(19, 19, ", & . - ", 78);
        put(27, 19, "also Cycle options", 79);
        put(19, 20, "F7 - ", 78);
        put(24, 20, "This should be OFF :)", 79);
    }
};

const help_picture picture;

}  // namespace

const uint8_t* const help_box = picture.cells;

void show_help(bool cursor_shown) {
    // The buffer must cover the rectangle given to gettext: 49 columns by 18 rows at two bytes a
    // cell, 1764 bytes.
    uint8_t saved[help_box_rows * help_box_cols * 2];
    gettext(16, 4, 64, 21, saved);
    puttext(16, 4, 64, 21, help_box);
    if (cursor_shown) set_cursor('H');
    // Any key closes the box and goes to nobody; an extended key's second
    // half is taken too.
    if (getch() == 0) getch();
    puttext(16, 4, 64, 21, saved);
    if (cursor_shown) set_cursor('O');
}

void use_help_box(bool cursor_shown) {
    // The flag is captured by value because the handler runs after this call has returned.
    set_help_handler([cursor_shown] { show_help(cursor_shown); });
}
