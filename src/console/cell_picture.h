// A stored cell block (character byte, attribute byte, cell by cell, row
// by row) drawn in screen coordinates, for the pictures the program paints
// with puttext.
#pragma once
#include <cstdint>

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

private:
    uint8_t* at(int col, int row) { return cells + ((row - Top) * Cols + (col - Left)) * 2; }
};
