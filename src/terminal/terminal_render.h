// How the screen's cells look on a terminal: the attribute byte as colours
// and the code page 437 glyphs in plain ASCII where the terminal cannot
// show them. No terminal library here, so it can be checked on its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen_model.h"

// A DOS colour (0-15) as a terminal colour number: red and blue trade
// places (DOS 1 is blue, terminal colour 1 is red); the bright bit stays.
int terminal_colour(int dos);

// What the terminal offers: 16 colours, 8 colours (bright foreground shown
// bold), or none (bold and reverse video only).
enum class colour_mode { none, eight, sixteen };

struct cell_look {
    int fg;  // terminal colours, -1 when there are none
    int bg;
    bool bold;
    bool reverse;
};

// The look of an attribute byte: low nibble foreground, bits 4-6
// background; the blink bit is ignored. Colours are always explicit, so no
// cell shows the terminal theme's own default colours.
cell_look attr_look(uint8_t attr, colour_mode mode);

// A plain ASCII stand-in for a code page 437 byte: box lines as + - |,
// shades and blocks as # and the like, arrows as ^ v < >, accented letters
// as their base letter.
char ascii_glyph(uint8_t ch);

// The smallest terminal the screen is shown on: 80x24, where the main
// screen's row 2, only shade, is left out (no box, prompt or cursor uses
// it). Terminals of 80x24 are common; 80x25 is the PC's screen.
constexpr int smallest_rows = screen_rows - 1;
constexpr int left_out_row = 1;  // 0-based: the main screen's row 2

// How many rows of the screen a terminal of rows x cols shows: all 25 on
// 25 rows or more, 24 on exactly 24 (row 2 left out), 0 when it is
// smaller than 80x24 (the notice shows instead).
int shown_rows(int rows, int cols);

// The screen as a terminal showing shown rows of it sees it, at the same
// top left: unchanged for 25; for 24, row 2 left out and rows 3-25 one row
// up, with the cursor and the scroll hints moved likewise (a cursor on the
// row left out stands on the row below it; a hint that reaches that row
// is dropped, which leaves its cells to be sent). Rows from shown on are
// blank.
screen_model fitted_screen(const screen_model& m, int shown);

// The notice shown instead of the screen on a terminal or console of rows x
// cols, smaller than 80x24: what it needs, what it is, what to do; its
// words wrapped at spaces, each line cut to less than cols.
std::vector<std::string> size_notice_lines(int rows, int cols);
