// The three cursor services of the video BIOS (interrupt 10h functions 1, 2
// and 3 on page 0), acting on the console's cursor.
#pragma once
#include <cstdint>

// Function 1: cursor shape as start and end scan line; bit 5 of the start
// line hides the cursor.
void bios_set_cursor_shape(uint8_t start_line, uint8_t end_line);
// Function 2: cursor position, row and column counted from 0.
void bios_set_cursor_position(uint8_t row, uint8_t col);
// Function 3: shape (start line high byte, end line low byte) and position
// (row high byte, column low byte).
void bios_read_cursor(uint16_t* shape, uint16_t* position);
