// A stored cell block (character byte, attribute byte, cell by cell, row
// by row) drawn in screen coordinates, for the pictures the program paints
// with puttext.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The code page 437 characters of a box's frame.
struct box_lines {
    uint8_t top_left, top_right, bottom_left, bottom_right, across, down;
};
constexpr box_lines double_lines{201, 187, 200, 188, 205, 186};
constexpr box_lines single_lines{218, 191, 192, 217, 196, 179};

// The drawing operations of a cell block; Block gives cell_at(col, row).
template <class Block>
struct cell_drawing {
    void set(int col, int row, uint8_t ch, uint8_t attr) {
        uint8_t* p = static_cast<Block*>(this)->cell_at(col, row);
        p[0] = ch;
        p[1] = attr;
    }
    void fill(int from_col, int to_col, int row, uint8_t ch, uint8_t attr) {
        for (int c = from_col; c <= to_col; ++c) set(c, row, ch, attr);
    }
    void put(int col, int row, const char* text, uint8_t attr) {
        for (; *text; ++text) set(col++, row, uint8_t(*text), attr);
    }
    void recolour(int col, int row, uint8_t attr) { static_cast<Block*>(this)->cell_at(col, row)[1] = attr; }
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
};

// A picture of a size fixed when the program is built.
template <int Left, int Top, int Cols, int Rows>
struct cell_picture : cell_drawing<cell_picture<Left, Top, Cols, Rows>> {
    uint8_t cells[Cols * Rows * 2] = {};

    uint8_t* cell_at(int col, int row) { return cells + ((row - Top) * Cols + (col - Left)) * 2; }
};

// A picture whose place and size are known only while the program runs.
struct cell_canvas : cell_drawing<cell_canvas> {
    int left, top, cols, rows;
    std::vector<uint8_t> cells;

    cell_canvas(int left_col, int top_row, int width, int height)
        : left(left_col), top(top_row), cols(width), rows(height), cells(size_t(width * height * 2)) {}
    uint8_t* cell_at(int col, int row) { return &cells[size_t(((row - top) * cols + (col - left)) * 2)]; }
};
