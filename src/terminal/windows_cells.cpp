/*
 * Finds the bounds of the cells that differ from those last shown, then converts everything inside
 * them through the code page 437 table and the attribute mask.
 */
#include "terminal/windows_cells.h"

#include "dos/cp437.h"

uint16_t console_attributes(uint8_t attr) { return uint16_t(attr & 0x7F); }

console_cell console_cell_of(const cell& c) {
    // Every glyph of the table lies in the Basic Multilingual Plane: one
    // UTF-16 unit each.
    return console_cell{char16_t(cp437_to_unicode[c.ch]), console_attributes(c.attr)};
}

console_patch changed_cells(const screen_model& now, const cell (*shown)[screen_cols], int rows) {
    console_patch p;
    int left = screen_cols, top = screen_rows, right = -1, bottom = -1;
    for (int r = 0; r < rows && r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            if (shown && shown[r][c] == now.cells[r][c]) continue;
            if (c < left) left = c;
            if (c > right) right = c;
            if (r < top) top = r;
            // Rows are scanned downwards, so the latest difference is the lowest.
            bottom = r;
        }
    if (right < 0) return p;
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    p.cells.reserve(size_t((right - left + 1) * (bottom - top + 1)));
    // Unchanged cells inside the bounds go too: changes at row 2, column 5 and row 4, column 1
    // give 3 by 5, 15 cells.
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) p.cells.push_back(console_cell_of(now.cells[r][c]));
    return p;
}

int cursor_percent(uint8_t start_line, uint8_t end_line) {
    start_line &= 0x1F;
    end_line &= 0x1F;
    if (start_line > 7) start_line = 7;
    if (end_line > 7) end_line = 7;
    // An end before the start counts as one line, so the result runs from 12 to 100, never 0.
    const int lines = end_line >= start_line ? end_line - start_line + 1 : 1;
    return lines * 100 / 8;
}
