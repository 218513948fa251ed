/*
 * Reads keys as single numbers, running the help handler on F1, and sets the text cursor. 'S'
 * fills two globals that 'P', 'R' and 'Z' read back; they start at zero, so 'S' has to come first.
 */
#include "widgets/key_reader.h"

#include <utility>

#include "console/bios_video.h"
#include "console/conio.h"
#include "console/keys.h"

uint16_t saved_cursor_shape = 0;
uint16_t saved_cursor_pos = 0;

namespace {

help_handler help;

void call_help() {
    // Calling an empty std::function would throw.
    if (help) help();
}

}  // namespace

help_handler set_help_handler(help_handler handler) { return std::exchange(help, std::move(handler)); }

int read_key() {
    int c = getch();
    if (c != 0) return c;
    // A first code of 0 announces a second; adding 256 keeps it apart from one-byte characters, so
    // 0 then 72 returns 328.
    int code = 256 + getch();
    if (code == key_f1) call_help();
    return code;
}

int read_key_echo() {
    for (;;) {
        int c = getch();
        if (c != 0) {
            putch(c);
            return c;
        }
        int code = 256 + getch();
        if (code != key_f1) return code;
        // No return here: the loop goes on to the next key.
        call_help();
    }
}

void set_cursor(int letter) {
    // Subtracts 32, so 's' (115) becomes 'S' (83).
    if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
    switch (letter) {
    case 'B': bios_set_cursor_shape(4, 7); break;
    case 'H': bios_set_cursor_shape(32, 7); break;
    case 'N':
    case 'O': bios_set_cursor_shape(6, 7); break;
    case 'P': bios_set_cursor_position(uint8_t(saved_cursor_pos >> 8), uint8_t(saved_cursor_pos & 0xFF)); break;
    case 'R':
        bios_set_cursor_position(uint8_t(saved_cursor_pos >> 8), uint8_t(saved_cursor_pos & 0xFF));
        bios_set_cursor_shape(uint8_t(saved_cursor_shape >> 8), uint8_t(saved_cursor_shape & 0xFF));
        break;
    case 'S': bios_read_cursor(&saved_cursor_shape, &saved_cursor_pos); break;
    case 'Z': bios_set_cursor_shape(uint8_t(saved_cursor_shape >> 8), uint8_t(saved_cursor_shape & 0xFF)); break;
    default: break;
    }
}
