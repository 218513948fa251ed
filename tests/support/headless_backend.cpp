/*
 * Stands in for keyboard and display: keys come from queues, and the screen is read from the
 * console's own model. next_key takes typed-ahead keys first, then, if it may wait, the script,
 * and at last starve_key, so a blocking read gets an answer even with nothing left.
 * headless_console puts the backend in place for its lifetime.
 */
#include "support/headless_backend.h"

#include <algorithm>

#include "console/conio.h"

void headless_backend::present(const screen_model&) { ++presents; }

int headless_backend::next_key(bool wait) {
    if (!ahead_.empty()) {
        int k = ahead_.front();
        ahead_.pop_front();
        return k;
    }
    if (!wait) return -1;
    if (!keys_.empty()) {
        if (on_wait) on_wait(console_screen());
        int k = keys_.front();
        keys_.pop_front();
        return k;
    }
    // Keys that on_wait pushes here serve a later read; this one still gets starve_key.
    if (on_wait) on_wait(console_screen());
    ++starved_reads;
    return starve_key;
}

void headless_backend::push_text(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) keys_.push_back(*p);
}

headless_console::headless_console() : previous_(console_attached()) {
    console_reset();
    console_attach(&backend_);
}

headless_console::~headless_console() {
    console_attach(previous_);
    console_reset();
}

const cell& cell_at(int col, int row) { return console_screen().cells[row - 1][col - 1]; }

std::string screen_text(int col, int row, int len) {
    std::string out;
    if (row < 1 || row > screen_rows || col < 1 || col > screen_cols) return out;
    // Column 5 with len 6 gives end 10: indexes 4 to 9, which are columns 5 to 10.
    int end = len < 0 ? screen_cols : std::min(screen_cols, col - 1 + len);
    for (int c = col - 1; c < end; ++c) out += char(console_screen().cells[row - 1][c].ch);
    return out;
}

std::vector<cell> screen_block(int left, int top, int right, int bottom) {
    std::vector<cell> out;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) out.push_back(cell_at(c, r));
    return out;
}
