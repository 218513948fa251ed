// The 80x25 text screen as the program sees it: cells of a code page 437
// character and an attribute byte, plus the hardware cursor. The console
// operations draw into it; a backend shows it.
#pragma once
#include <cstdint>

constexpr int screen_cols = 80;
constexpr int screen_rows = 25;

struct cell {
    uint8_t ch;
    uint8_t attr;
    bool operator==(const cell&) const = default;
};

// Cursor shape as a video BIOS keeps it: start and end scan line of a
// 8-line character cell; bit 5 of the start line turns the cursor off.
constexpr uint8_t cursor_hidden_bit = 0x20;

struct screen_model {
    cell cells[screen_rows][screen_cols];
    int cursor_col = 0;  // 0-based screen column
    int cursor_row = 0;  // 0-based screen row
    uint8_t cursor_start = 6;
    uint8_t cursor_end = 7;

    bool cursor_visible() const { return (cursor_start & cursor_hidden_bit) == 0; }
};
