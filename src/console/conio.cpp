#include "console/conio.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct console_state {
    screen_model screen;
    // Text window, 0-based inclusive screen coordinates.
    int win_left = 0, win_top = 0, win_right = screen_cols - 1, win_bottom = screen_rows - 1;
    uint8_t attr = 7;
    console_backend* backend = nullptr;
    int pending_scan = -1;  // second half of an extended key already read
    int lookahead = -1;     // key seen by kbhit, not yet taken by getch

    console_state() { clear_all(); }
    void clear_all() {
        for (auto& row : screen.cells)
            for (auto& c : row) c = {' ', 7};
    }
};

console_state& state() {
    static console_state s;
    return s;
}

void blank_line(console_state& s, int row, int left, int right) {
    for (int c = left; c <= right; ++c) s.screen.cells[row][c] = {' ', s.attr};
}

// Writes one byte at the cursor and moves on, wrapping at the window's
// right edge and scrolling the window when the text runs past its bottom.
// Every byte is a glyph, line ends included: a text field holding a CR or
// LF (from the settings file or the command line) must stay in its cells.
void put_one(console_state& s, unsigned char ch) {
    screen_model& m = s.screen;
    if (m.cursor_row >= 0 && m.cursor_row < screen_rows && m.cursor_col >= 0 && m.cursor_col < screen_cols)
        m.cells[m.cursor_row][m.cursor_col] = {ch, s.attr};
    if (++m.cursor_col > s.win_right) {
        m.cursor_col = s.win_left;
        ++m.cursor_row;
    }
    if (m.cursor_row > s.win_bottom) {
        for (int r = s.win_top; r < s.win_bottom; ++r)
            for (int c = s.win_left; c <= s.win_right; ++c) m.cells[r][c] = m.cells[r + 1][c];
        blank_line(s, s.win_bottom, s.win_left, s.win_right);
        m.cursor_row = s.win_bottom;
    }
}

bool valid_rect(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= screen_cols && bottom <= screen_rows && left <= right && top <= bottom;
}

}  // namespace

void clrscr() {
    console_state& s = state();
    for (int r = s.win_top; r <= s.win_bottom; ++r) blank_line(s, r, s.win_left, s.win_right);
    s.screen.cursor_col = s.win_left;
    s.screen.cursor_row = s.win_top;
}

void window(int left, int top, int right, int bottom) {
    if (!valid_rect(left, top, right, bottom)) return;  // ignored, as DOS did
    console_state& s = state();
    s.win_left = left - 1;
    s.win_top = top - 1;
    s.win_right = right - 1;
    s.win_bottom = bottom - 1;
    s.screen.cursor_col = s.win_left;
    s.screen.cursor_row = s.win_top;
}

void gotoxy(int col, int row) {
    console_state& s = state();
    int c = s.win_left + col - 1, r = s.win_top + row - 1;
    if (col < 1 || row < 1 || c > s.win_right || r > s.win_bottom) return;  // outside the window: ignored
    s.screen.cursor_col = c;
    s.screen.cursor_row = r;
}

void textattr(int attr) { state().attr = uint8_t(attr); }
int gettextattr() { return state().attr; }

int cprintf(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return n;
    }
    const char* text = small;
    std::vector<char> big;
    if (size_t(n) >= sizeof small) {
        big.resize(size_t(n) + 1);
        vsnprintf(big.data(), big.size(), format, again);
        text = big.data();
    }
    va_end(again);
    console_state& s = state();
    for (int i = 0; i < n; ++i) put_one(s, static_cast<unsigned char>(text[i]));
    return n;
}

int putch(int c) {
    put_one(state(), static_cast<unsigned char>(c));
    return c & 0xFF;
}

int gettext(int left, int top, int right, int bottom, void* dest) {
    if (!valid_rect(left, top, right, bottom)) return 0;
    auto* out = static_cast<uint8_t*>(dest);
    const screen_model& m = state().screen;
    for (int r = top - 1; r < bottom; ++r)
        for (int c = left - 1; c < right; ++c) {
            *out++ = m.cells[r][c].ch;
            *out++ = m.cells[r][c].attr;
        }
    return 1;
}

int puttext(int left, int top, int right, int bottom, const void* src) {
    if (!valid_rect(left, top, right, bottom)) return 0;
    auto* in = static_cast<const uint8_t*>(src);
    screen_model& m = state().screen;
    for (int r = top - 1; r < bottom; ++r)
        for (int c = left - 1; c < right; ++c) {
            m.cells[r][c].ch = *in++;
            m.cells[r][c].attr = *in++;
        }
    return 1;
}

// Tells the backend that the window's rows from the cursor's down moved one
// line (shift +1 down, -1 up), so a terminal can scroll them itself. A move
// of a single row moves nothing.
static void record_scroll(console_state& s, int shift) {
    screen_model& m = s.screen;
    if (m.cursor_row < s.win_top || m.cursor_row >= s.win_bottom) return;
    m.add_scroll_hint(
        {uint8_t(s.win_left), uint8_t(m.cursor_row), uint8_t(s.win_right), uint8_t(s.win_bottom), int8_t(shift)});
}

// The cursor row can be set off the screen through the model itself;
// there is no line to insert or delete then.
static bool cursor_row_on_screen(const screen_model& m) { return m.cursor_row >= 0 && m.cursor_row < screen_rows; }

void insline() {
    console_state& s = state();
    screen_model& m = s.screen;
    if (!cursor_row_on_screen(m)) return;
    for (int r = s.win_bottom; r > m.cursor_row; --r)
        for (int c = s.win_left; c <= s.win_right; ++c) m.cells[r][c] = m.cells[r - 1][c];
    blank_line(s, m.cursor_row, s.win_left, s.win_right);
    record_scroll(s, +1);
}

void delline() {
    console_state& s = state();
    screen_model& m = s.screen;
    if (!cursor_row_on_screen(m)) return;
    for (int r = m.cursor_row; r < s.win_bottom; ++r)
        for (int c = s.win_left; c <= s.win_right; ++c) m.cells[r][c] = m.cells[r + 1][c];
    blank_line(s, s.win_bottom, s.win_left, s.win_right);
    record_scroll(s, -1);
}

int getch() {
    console_state& s = state();
    if (s.pending_scan >= 0) {
        int scan = s.pending_scan;
        s.pending_scan = -1;
        return scan;
    }
    int key = s.lookahead;
    s.lookahead = -1;
    if (key < 0) {
        if (!s.backend) return 27;
        s.backend->present(s.screen);
        s.screen.clear_scroll_hints();  // the backend has seen them
        key = s.backend->next_key(true);
        if (key < 0) key = 27;
    }
    if (key >= 256) {
        // Its second value: the scan code, or for a character without a
        // code page 437 form all the rest, so that 256 plus it is the key.
        s.pending_scan = key - 256;
        return 0;
    }
    return key & 0xFF;
}

int kbhit() {
    console_state& s = state();
    if (s.pending_scan >= 0 || s.lookahead >= 0) return 1;
    if (!s.backend) return 0;
    int key = s.backend->next_key(false);
    if (key < 0) return 0;
    s.lookahead = key;
    return 1;
}

void ring_bell() {
    if (console_backend* b = state().backend) b->bell();
}

void console_attach(console_backend* backend) { state().backend = backend; }
console_backend* console_attached() { return state().backend; }

void console_flush() {
    console_state& s = state();
    if (!s.backend) return;
    s.backend->present(s.screen);
    s.screen.clear_scroll_hints();
}

screen_model& console_screen() { return state().screen; }

void console_reset() {
    console_state& s = state();
    s.win_left = 0;
    s.win_top = 0;
    s.win_right = screen_cols - 1;
    s.win_bottom = screen_rows - 1;
    s.attr = 7;
    s.clear_all();
    s.screen.cursor_col = 0;
    s.screen.cursor_row = 0;
    s.screen.cursor_start = 6;
    s.screen.cursor_end = 7;
    s.screen.clear_scroll_hints();
    s.pending_scan = -1;
    s.lookahead = -1;
}
