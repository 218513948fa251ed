// The two key readers every interactive part reads through, the help they
// open on F1, and the text cursor control.
#pragma once
#include <cstdint>
#include <functional>

// What set_cursor('S') saw: shape (start line high byte, end line low byte)
// and position (row high byte, column low byte, both from 0).
extern uint16_t saved_cursor_shape;
extern uint16_t saved_cursor_pos;

// What F1 does wherever a key is read: the application's help, shown and
// closed before the reader goes on. Empty: F1 shows nothing.
using help_handler = std::function<void()>;
// Makes handler the one F1 calls from now on; returns the one it replaces,
// so a caller can put that back.
help_handler set_help_handler(help_handler handler);

// Waits for a key and returns its code; F1 calls the help handler first.
int read_key();
// As read_key, but a character key is echoed at the cursor, and F1 calls
// the help handler and is never returned.
int read_key_echo();
// B block, H hidden, N/O underline, S save place and shape, P back to the
// saved place, R saved place and shape, Z saved shape; any case.
void set_cursor(int letter);
