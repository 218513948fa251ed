// The file selector's list on the screen: the lines of a file_list in the
// box's list area, the highlight, the scrolling, the scroll bar and the
// keys that move through the list or find a name by its beginning.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "widgets/file_list.h"

// Box geometry: while every listed name fits list_name_cells, the frame
// picture covers columns 29-51, rows 8-24.
constexpr int selector_left = 29;
constexpr int selector_top = 8;
constexpr int selector_right = 51;
constexpr int selector_bottom = 24;
constexpr int selector_cols = selector_right - selector_left + 1;
constexpr int selector_rows = selector_bottom - selector_top + 1;

constexpr int selector_frame_bytes = selector_cols * selector_rows * 2;

// The list area inside the box, and the scroll bar's track beside it.
constexpr int list_top = 11;
constexpr int list_bottom = 22;
constexpr int list_lines = list_bottom - list_top + 1;
constexpr int track_top = 12;
constexpr int track_cells = 10;

// The cells of the name column in the box as it always was; a wider box
// (up to widest_list_name) is made for longer names.
constexpr size_t list_name_cells = 15;

// The box's columns, and the list's inside it: selector_box_for
// (file_selector.h) makes them for a list's longest name.
struct selector_box {
    int left = selector_left, right = selector_right;
    int name_cells = int(list_name_cells);

    int cols() const { return right - left + 1; }
    int list_col() const { return left + 3; }                 // a line's leading blank
    int list_right() const { return left + name_cells + 4; }  // the rectangle that scrolls ends here
    int bar_col() const { return right - 2; }
};

// Milliseconds from any fixed start, never going back: what the list times
// typed characters with. The program uses the steady clock; tests pass
// their own.
using selector_clock = std::function<int64_t()>;
int64_t steady_milliseconds();
// Characters typed at most this far apart make one prefix to find.
constexpr int64_t find_prefix_ms = 1000;

// Shows and runs the list in box; 1 with the chosen name (exactly as the
// system spells it) in picked_name on Enter, 0 on Esc or for an empty list.
// Up and Down (and s) move one name, PgUp and PgDn twelve, Home and End to
// the first and the last; a typed character goes to the next name that
// begins with it, and characters typed within find_prefix_ms of each
// other to the next that begins with all of them.
int16_t browse_file_list(const file_list& list, std::string& picked_name,
                         const selector_clock& clock = steady_milliseconds, const selector_box& box = {});
// The scroll bar track and thumb in column col for index position of last.
void draw_scrollbar(int col, int32_t position, int32_t last);
