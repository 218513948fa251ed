// Key codes as the key readers hand them out: a key with a character is its
// code page 437 code (1 to 255); a key without one is 256 plus its PC
// keyboard scan code; a character that code page 437 has no form for is
// unicode_key_base plus its code point, so that it reaches the line editor
// whole (a file name keeps it exactly).
#pragma once

constexpr int key_backspace = 8;
constexpr int key_ctrl_y = 25;  // empties a text field
constexpr int key_tab = 9;
constexpr int key_enter = 13;
constexpr int key_esc = 27;
constexpr int key_shift_tab = 256 + 15;
constexpr int key_f1 = 256 + 59;
constexpr int key_f2 = 256 + 60;
constexpr int key_f3 = 256 + 61;
constexpr int key_f4 = 256 + 62;
constexpr int key_f5 = 256 + 63;
constexpr int key_f6 = 256 + 64;
constexpr int key_f7 = 256 + 65;
constexpr int key_f8 = 256 + 66;
constexpr int key_f9 = 256 + 67;
constexpr int key_f10 = 256 + 68;
constexpr int key_home = 256 + 71;
constexpr int key_up = 256 + 72;
constexpr int key_pgup = 256 + 73;
constexpr int key_left = 256 + 75;
constexpr int key_right = 256 + 77;
constexpr int key_end = 256 + 79;
constexpr int key_down = 256 + 80;
constexpr int key_pgdn = 256 + 81;
constexpr int key_ins = 256 + 82;
constexpr int key_del = 256 + 83;
constexpr int key_f11 = 256 + 133;
constexpr int key_f12 = 256 + 134;

constexpr int unicode_key_base = 0x10000;
constexpr int unicode_key(char32_t code_point) { return unicode_key_base + int(code_point); }
constexpr bool is_unicode_key(int key) { return key >= unicode_key_base && key <= unicode_key_base + 0x10FFFF; }
constexpr char32_t key_code_point(int key) { return char32_t(key - unicode_key_base); }

// Alt with a letter: the scan code of the letter's key, as DOS reported it.
// Returns 0 for a character that is not an ASCII letter.
int alt_letter_key(int ch);
