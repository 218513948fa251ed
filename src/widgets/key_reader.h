// The two key readers every interactive part reads through, the help box
// they open on F1, and the text cursor control.
#pragma once
#include <cstdint>

// Non-zero while the entry form shows the text cursor; the help box hides
// and restores the cursor only then.
extern int16_t cursor_shown;
// What set_cursor('S') saw: shape (start line high byte, end line low byte)
// and position (row high byte, column low byte, both from 0).
extern uint16_t saved_cursor_shape;
extern uint16_t saved_cursor_pos;

// The help box picture, 49 columns by 18 rows, shown at columns 16-64,
// rows 4-21.
constexpr int help_box_cols = 49;
constexpr int help_box_rows = 18;
extern const uint8_t* const help_box;

// Waits for a key and returns its code; F1 shows the help box first.
int read_key();
// As read_key, but a character key is echoed at the cursor, and F1 shows
// the help box and is never returned.
int read_key_echo();
// Shows the help box until a key is pressed; the screen is put back.
void show_help();
// B block, H hidden, N/O underline, S save place and shape, P back to the
// saved place, R saved place and shape, Z saved shape; any case.
void set_cursor(int letter);
