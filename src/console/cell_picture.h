// A stored cell block (character byte, attribute byte, cell by cell, row
// by row) drawn in screen coordinates, for the pictures the program paints
// with puttext.
#pragma once
#include <cstdint>

// The code page 437 characters of a box's frame.
struct box_lines {
    uint8_t top_left, top_right, bottom_left, bottom_right, across, down;
};
constexpr box_lines double_lines{201, 187, 200, 188, 205, 186};
constexpr box_lines single_lines{218, 191, 192, 217, 196, 179};

template <int Left, int Top, int Cols, int Rows>
struct cell_picture {
    uint8_t cells[Cols * Rows * 2] = {};

    void set(int col, int row, uint8_t ch, uint8_t attr) {
        uint8_t* p = at(col, row);
        p[0] = ch;
        p[1] = attr;
    }
    void fill(int from_col, int to_col, int row, uint8_t ch, uint8_t attr) {
        for (int c = from_col; c <= to_col; ++c) set(c, row, ch, attr);
    }
    void put(int col, int row, const char* text, uint8_t attr) {
        for (; *text; ++text) set(col++, row, uint8_t(*text), attr);
    }
    void recolour(int col, int row, uint8_t attr) { at(col, row)[1] = attr; }
    // The frame of a box from (left, top) to (right, bottom), corners
    // included; the cells inside are left alone.
    void box(int left, int top, int right, int bottom, const box_lines& lines, uint8_t attr) {
        set(left, top, lines.top_left, attr);
        set(right, top, lines.top_right, attr);
        set(left, bottom, lines.bottom_left, attr);
        set(right, bottom, lines.bottom_right, attr);
        fill(left + 1, right - 1, top, lines.across, attr);
        fill(left + 1, right - 1, bottom, lines.across, attr);
        for (int r = top + 1; r < bottom; ++r) {
            set(left, r, lines.down, attr);
            set(right, r, lines.down, attr);
        }
    }

private:
    uint8_t* at(int col, int row) { return cells + ((row - Top) * Cols + (col - Left)) * 2; }
};
