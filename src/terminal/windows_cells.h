// The screen's cells as the Windows console takes them: CHAR_INFO cells of
// a UTF-16 glyph and an attribute word, for the rectangle that changed
// since the last paint. Pure, with plain structs, so it is tested without a
// console (and without windows.h).
#pragma once
#include <cstdint>
#include <vector>

#include "console/screen_model.h"

// One CHAR_INFO: the glyph and the attribute word.
struct console_cell {
    char16_t glyph = u' ';
    uint16_t attributes = 0;
    bool operator==(const console_cell&) const = default;
};

// A rectangle of cells, 0-based and inclusive like SMALL_RECT, its cells
// row by row. Empty (no cells) when nothing changed.
struct console_patch {
    int left = 0, top = 0, right = -1, bottom = -1;
    std::vector<console_cell> cells;
    bool empty() const { return cells.empty(); }
};

// The console attribute word of an attribute byte. The console's colour
// bits are the PC's own (blue 1, green 2, red 4, bright 8; the background
// the same four bits higher), so the 16 colours pass as they are; the blink
// bit, which the console would show as a bright background, is dropped.
uint16_t console_attributes(uint8_t attr);

// The console cell of a screen cell: the code page 437 glyph in UTF-16.
console_cell console_cell_of(const cell& c);

// The cells of now's first rows rows that differ from shown, as the
// smallest rectangle that holds them all; every such cell of now when
// shown is null (nothing known to be on the console).
console_patch changed_cells(const screen_model& now, const cell (*shown)[screen_cols], int rows = screen_rows);

// The cursor's size in percent of the cell, as CONSOLE_CURSOR_INFO takes
// it, for the shape's start and end scan line of an 8-line cell: 25 for
// the underline (6 to 7), 50 for the lower-half block (4 to 7).
int cursor_percent(uint8_t start_line, uint8_t end_line);
