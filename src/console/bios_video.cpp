#include "console/bios_video.h"

#include "console/conio.h"

void bios_set_cursor_shape(uint8_t start_line, uint8_t end_line) {
    screen_model& m = console_screen();
    m.cursor_start = start_line;
    m.cursor_end = end_line;
}

void bios_set_cursor_position(uint8_t row, uint8_t col) {
    screen_model& m = console_screen();
    // The BIOS would put the cursor off screen; we keep it on the last cell.
    m.cursor_row = row < screen_rows ? row : screen_rows - 1;
    m.cursor_col = col < screen_cols ? col : screen_cols - 1;
}

void bios_read_cursor(uint16_t* shape, uint16_t* position) {
    const screen_model& m = console_screen();
    if (shape) *shape = uint16_t(m.cursor_start << 8 | m.cursor_end);
    if (position) *position = uint16_t(m.cursor_row << 8 | m.cursor_col);
}
