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

// A rectangle whose rows moved one line, as insline and delline move them.
// A terminal that can scroll a region does the same in a few bytes instead
// of being sent every moved cell again. Only a hint: the cells stay the
// truth, and a backend that ignores hints still shows the screen right.
struct scroll_hint {
    uint8_t left, top, right, bottom;  // 0-based, inclusive screen coordinates
    int8_t shift;                      // +1: rows moved down (a line went in at top), -1: up
};
constexpr int max_scroll_hints = 8;

struct screen_model {
    cell cells[screen_rows][screen_cols];
    int cursor_col = 0;  // 0-based screen column
    int cursor_row = 0;  // 0-based screen row
    uint8_t cursor_start = 6;
    uint8_t cursor_end = 7;

    // The scrolls since the model was last handed to the backend, oldest
    // first. More than fit: none are kept and hints_lost says so.
    scroll_hint hints[max_scroll_hints]{};
    int hint_count = 0;
    bool hints_lost = false;

    bool cursor_visible() const { return (cursor_start & cursor_hidden_bit) == 0; }
    void add_scroll_hint(const scroll_hint& h) {
        if (hints_lost) return;
        if (hint_count == max_scroll_hints) {
            hints_lost = true;
            hint_count = 0;
            return;
        }
        hints[hint_count++] = h;
    }
    void clear_scroll_hints() {
        hint_count = 0;
        hints_lost = false;
    }
};
