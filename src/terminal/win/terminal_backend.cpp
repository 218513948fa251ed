// The Windows console behind the screen: a screen buffer of its own, so the
// user's console comes back untouched at the end, written with the changed
// rectangle of cells; keys from the console's input records.
#include "terminal/terminal.h"

#include <windows.h>

#include <deque>
#include <vector>

#include "console/keys.h"
#include "platform/signals.h"
#include "terminal/terminal_render.h"
#include "terminal/windows_key_events.h"
#include "terminal/windows_cells.h"

namespace {

// What the Ctrl-C handler needs to give the console back, from its own
// thread.
struct console_state {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE shell_buffer = INVALID_HANDLE_VALUE;  // the buffer the user's console showed
    DWORD shell_input_mode = 0;
    volatile LONG active = 0;
};
console_state state;

void give_back_console() {
    SetConsoleActiveScreenBuffer(state.shell_buffer);
    SetConsoleMode(state.input, state.shell_input_mode);
}

// The process ends as a console program ended by Ctrl-C does.
constexpr UINT ended_by_break = 0xC000013AU;

BOOL WINAPI on_break(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        // A file being replaced is finished first; nothing starts after.
        platform::end_file_steps();
        if (InterlockedExchange(&state.active, 0)) give_back_console();
        ExitProcess(ended_by_break);
        return TRUE;
    default: return FALSE;
    }
}

class windows_console final : public console_backend {
public:
    explicit windows_console(HANDLE buffer) : buffer_(buffer) { follow_size(); }
    ~windows_console() override { CloseHandle(buffer_); }
    void present(const screen_model& screen) override;
    int next_key(bool wait) override;
    // The console's processed output beeps for BEL and moves nothing.
    void bell() override {
        DWORD done = 0;
        WriteConsoleW(buffer_, L"\a", 1, &done, nullptr);
    }

private:
    void draw();
    void follow_size();
    void clear_all();
    void write_patch(const console_patch& p);
    void show_cursor(bool visible, int percent);
    void read_events();

    HANDLE buffer_;
    int rows_ = 0, cols_ = 0;
    screen_model last_{};
    bool have_last_ = false;
    cell shown_[screen_rows][screen_cols]{};
    bool shown_valid_ = false;
    int shown_rows_ = screen_rows;  // of the screen, as the console last showed them
    bool notice_up_ = false;
    int cursor_visible_ = -1;  // unknown
    int cursor_percent_ = -1;
    bool gone_ = false;
    std::deque<int> keys_;
    char16_t high_half_ = 0;  // the first half of a character past U+FFFF
};

void windows_console::follow_size() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer_, &info)) return;
    cols_ = info.srWindow.Right - info.srWindow.Left + 1;
    rows_ = info.srWindow.Bottom - info.srWindow.Top + 1;
    // The buffer as large as the window: no scroll bars, and the screen at
    // the window's top left.
    if (info.dwSize.X != cols_ || info.dwSize.Y != rows_ || info.srWindow.Left != 0 || info.srWindow.Top != 0) {
        SMALL_RECT window{0, 0, SHORT(cols_ - 1), SHORT(rows_ - 1)};
        SetConsoleWindowInfo(buffer_, TRUE, &window);
        SetConsoleScreenBufferSize(buffer_, COORD{SHORT(cols_), SHORT(rows_)});
    }
}

void windows_console::clear_all() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer_, &info)) return;
    const DWORD count = DWORD(info.dwSize.X) * DWORD(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(buffer_, L' ', count, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(buffer_, console_attributes(7), count, COORD{0, 0}, &done);
}

void windows_console::write_patch(const console_patch& p) {
    if (p.empty()) return;
    std::vector<CHAR_INFO> cells(p.cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        cells[i].Char.UnicodeChar = WCHAR(p.cells[i].glyph);
        cells[i].Attributes = p.cells[i].attributes;
    }
    SMALL_RECT region{SHORT(p.left), SHORT(p.top), SHORT(p.right), SHORT(p.bottom)};
    WriteConsoleOutputW(buffer_, cells.data(), COORD{SHORT(p.right - p.left + 1), SHORT(p.bottom - p.top + 1)},
                        COORD{0, 0}, &region);
}

void windows_console::show_cursor(bool visible, int percent) {
    if (int(visible) == cursor_visible_ && (!visible || percent == cursor_percent_)) return;
    CONSOLE_CURSOR_INFO c;
    c.dwSize = DWORD(visible ? percent : (cursor_percent_ > 0 ? cursor_percent_ : 25));
    c.bVisible = visible ? TRUE : FALSE;
    SetConsoleCursorInfo(buffer_, &c);
    cursor_visible_ = int(visible);
    if (visible) cursor_percent_ = percent;
}

void windows_console::present(const screen_model& screen) {
    last_ = screen;
    have_last_ = true;
    draw();
}

void windows_console::draw() {
    const int shown = shown_rows(rows_, cols_);
    if (shown == 0) {
        clear_all();
        show_cursor(false, 0);
        const std::vector<std::string> lines = size_notice_lines(rows_, cols_);
        for (size_t i = 0; i < lines.size(); ++i) {
            std::wstring text(lines[i].begin(), lines[i].end());  // plain ASCII words
            DWORD done = 0;
            WriteConsoleOutputCharacterW(buffer_, text.data(), DWORD(text.size()), COORD{0, SHORT(i)}, &done);
        }
        notice_up_ = true;
        shown_valid_ = false;
        return;
    }
    if (!have_last_) return;
    if (notice_up_ || !shown_valid_ || shown != shown_rows_) {
        clear_all();
        notice_up_ = false;
        shown_valid_ = false;
        shown_rows_ = shown;
    }
    // On a window of 24 rows, without the main screen's row 2.
    const screen_model fitted = fitted_screen(last_, shown);
    write_patch(changed_cells(fitted, shown_valid_ ? shown_ : nullptr, shown));
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) shown_[r][c] = fitted.cells[r][c];
    shown_valid_ = true;
    // The position follows the model even while the cursor is hidden, as
    // the BIOS cursor did.
    int row = fitted.cursor_row, col = fitted.cursor_col;
    row = row < 0 ? 0 : row >= shown ? shown - 1 : row;
    col = col < 0 ? 0 : col >= screen_cols ? screen_cols - 1 : col;
    SetConsoleCursorPosition(buffer_, COORD{SHORT(col), SHORT(row)});
    show_cursor(fitted.cursor_visible(), cursor_percent(fitted.cursor_start, fitted.cursor_end));
}

void windows_console::read_events() {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(state.input, records, DWORD(sizeof records / sizeof records[0]), &got)) {
        gone_ = true;
        return;
    }
    bool resized = false;
    for (DWORD i = 0; i < got; ++i) {
        const INPUT_RECORD& r = records[i];
        if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            // The size now, so that the keys after it are judged by it.
            follow_size();
            resized = true;
            continue;
        }
        if (r.EventType != KEY_EVENT) continue;
        // Keys typed at the notice reach nobody: the form they were meant
        // for was not to be seen.
        if (shown_rows(rows_, cols_) == 0) continue;
        const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
        console_key_event e;
        e.key_down = k.bKeyDown != FALSE;
        e.repeat_count = k.wRepeatCount;
        e.virtual_key = k.wVirtualKeyCode;
        e.unicode_char = char16_t(k.uChar.UnicodeChar);
        e.control_keys = k.dwControlKeyState;
        const int key = console_key(e, &high_half_);
        if (key <= 0) continue;
        for (int n = e.repeat_count ? e.repeat_count : 1; n > 0; --n) keys_.push_back(key);
    }
    if (resized) {
        // Whatever the console shows now, paint it all again.
        shown_valid_ = false;
        cursor_visible_ = -1;
        draw();
    }
}

int windows_console::next_key(bool wait) {
    for (;;) {
        if (!keys_.empty()) {
            const int key = keys_.front();
            keys_.pop_front();
            return key;
        }
        if (gone_) return wait ? key_esc : -1;  // every field and prompt ends on Esc
        DWORD pending = 0;
        if (!GetNumberOfConsoleInputEvents(state.input, &pending)) {
            gone_ = true;
            continue;
        }
        if (pending == 0) {
            if (!wait) return -1;
            if (WaitForSingleObject(state.input, INFINITE) == WAIT_FAILED) gone_ = true;
            continue;
        }
        read_events();
    }
}

windows_console* current = nullptr;

}  // namespace

console_backend* terminal_open(std::string& error) {
    if (current) return current;
    state.input = GetStdHandle(STD_INPUT_HANDLE);
    state.shell_buffer = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (state.input == INVALID_HANDLE_VALUE || !GetConsoleMode(state.input, &mode)) {
        error = "standard input is not a console";
        return nullptr;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (state.shell_buffer == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(state.shell_buffer, &info)) {
        error = "standard output is not a console";
        return nullptr;
    }
    state.shell_input_mode = mode;
    HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer == INVALID_HANDLE_VALUE) {
        error = "cannot set up the console";
        return nullptr;
    }
    // Keys one by one, unechoed, as records (not as terminal sequences);
    // Ctrl-C to the handler; window size changes as events. Quick edit
    // stays as the user has it.
    const DWORD program_mode =
        ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (mode & ENABLE_QUICK_EDIT_MODE);
    if (!SetConsoleMode(state.input, program_mode) || !SetConsoleActiveScreenBuffer(buffer)) {
        SetConsoleMode(state.input, mode);
        CloseHandle(buffer);
        error = "cannot set up the console";
        return nullptr;
    }
    current = new windows_console(buffer);
    InterlockedExchange(&state.active, 1);
    SetConsoleCtrlHandler(on_break, TRUE);
    return current;
}

// The console needs no description: there is nothing to say of it.
std::string terminal_note() { return ""; }

void terminal_close() {
    if (!current) return;
    SetConsoleCtrlHandler(on_break, FALSE);
    if (InterlockedExchange(&state.active, 0)) give_back_console();
    delete current;
    current = nullptr;
}
