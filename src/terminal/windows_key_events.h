// Turns the Windows console's key events into the program's key codes
// (keys.h), the same codes the terminal key decoder gives on other systems.
// Pure: the event's fields go in as a plain struct, so the mapping is
// tested without a console (and without windows.h).
#pragma once
#include <cstdint>

// The fields of a KEY_EVENT_RECORD that the mapping reads.
struct console_key_event {
    bool key_down = true;
    uint16_t repeat_count = 1;
    uint16_t virtual_key = 0;   // VK_ code
    char16_t unicode_char = 0;  // UTF-16 unit the key types, 0 for none
    uint32_t control_keys = 0;  // dwControlKeyState
};

// dwControlKeyState bits, as the console reports them.
namespace console_control {
constexpr uint32_t right_alt = 0x0001;
constexpr uint32_t left_alt = 0x0002;
constexpr uint32_t right_ctrl = 0x0004;
constexpr uint32_t left_ctrl = 0x0008;
constexpr uint32_t shift = 0x0010;
constexpr uint32_t enhanced = 0x0100;
}  // namespace console_control

// The key code of one key event, or -1 when it gives none: key releases,
// modifier keys alone, keys the program has no code for. A character
// without a code page 437 form is its unicode_key; one past U+FFFF comes
// in two events, and high_half (when given) holds the first half between
// them: without it neither half is a key. Alt with a letter gives the letter key's
// Alt code; a character typed with AltGr (which the console reports as
// right Alt with left Ctrl) is the character. Function, cursor and editing
// keys with Shift, Ctrl or Alt get the enhanced keyboard's codes, as
// modified_key gives them. The event's repeat count is the caller's: each
// repeat is the same key again.
int console_key(const console_key_event& event, char16_t* high_half = nullptr);
