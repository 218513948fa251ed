// The console window on Windows: whether it was made for this run alone
// (then it closes when the run ends), and the wait for a key before it does.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/own_window.h"

namespace platform {

bool console_is_own() {
    // Two entries are asked for: one more than "this process alone" needs.
    std::vector<DWORD> ids(2);
    const DWORD n = GetConsoleProcessList(ids.data(), DWORD(ids.size()));
    if (n == 0) return false;          // no console at all
    if (n > ids.size()) return false;  // more than one process shares it
    return console_made_for(std::vector<unsigned long>(ids.begin(), ids.begin() + n), GetCurrentProcessId());
}

bool lines_close_with_window() {
    DWORD mode = 0;
    return console_is_own() && GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

namespace {

// Keys that only change others: pressed alone they close nothing.
bool only_changes_others(WORD key) {
    // clang-format off
    switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL:
    case VK_RCONTROL: case VK_LMENU: case VK_RMENU: case VK_LWIN: case VK_RWIN: case VK_CAPITAL:
    case VK_NUMLOCK: case VK_SCROLL:
        return true;
    default:
        return false;
    }
    // clang-format on
}

}  // namespace

void wait_for_key(const char* prompt) {
    // The console's own input, even where standard input is a file.
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    // The keys of the run are not this answer; one pressed once the
    // prompt is there is.
    if (in != INVALID_HANDLE_VALUE) FlushConsoleInputBuffer(in);
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    if (in == INVALID_HANDLE_VALUE) return;
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(in, &record, 1, &got) || got == 0) break;
        if (record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        if (key.bKeyDown && !only_changes_others(key.wVirtualKeyCode)) break;
    }
    CloseHandle(in);
}

bool error_output_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace platform
