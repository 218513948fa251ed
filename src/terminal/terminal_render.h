// How the screen's cells look on a terminal: the attribute byte as colours
// and the code page 437 glyphs in plain ASCII where the terminal cannot
// show them. No terminal library here, so it can be checked on its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// The notice shown instead of the screen on a terminal or console of rows x
// cols, smaller than 80x25: its words wrapped at spaces, each line cut to
// less than cols.
std::vector<std::string> size_notice_lines(int rows, int cols);
