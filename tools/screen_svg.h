// A picture of the screen as SVG text, the README's pictures: one
// rectangle per run of background colour, the glyphs as text in a
// monospace font, the cursor where it stands. Cells in, text out, like the
// terminal painter; nothing here knows how the screen came to be.
#pragma once
#include <string>

#include "console/screen_model.h"

// One cell in the picture, in SVG user units (pixels): about the 9x16 of a
// VGA text cell, a little taller so that common monospace fonts' box
// drawing lines meet from row to row.
constexpr int svg_cell_width = 9;
constexpr int svg_cell_height = 17;
constexpr int svg_width = screen_cols * svg_cell_width;
constexpr int svg_height = screen_rows * svg_cell_height;

// DOS colour 0..15 (only the low four bits count) as "#RRGGBB": the VGA
// text palette, brown as dark yellow turned down.
const char* dos_colour_hex(int colour);

// The whole screen as a standalone SVG document (UTF-8, LF line ends).
// Backgrounds take bits 4 to 6 of the attribute and glyphs bits 0 to 3;
// bit 7, blink, is left out as the terminal backend leaves it out. The
// glyphs are the code page 437 bytes in Unicode; the cursor, when shown,
// is a bar in the cell's foreground colour over the scan lines of its
// shape. title, when given, becomes the picture's title (its text
// alternative).
std::string screen_svg(const screen_model& screen, const std::string& title = {});
