// The help box: the program's notes and keys in a red box over the form,
// opened by F1 wherever a key is read.
#pragma once
#include <cstdint>

// The help box picture, 49 columns by 18 rows, shown at columns 16-64,
// rows 4-21.
constexpr int help_box_cols = 49;
constexpr int help_box_rows = 18;
extern const uint8_t* const help_box;

// Shows the help box until a key is pressed, then puts the screen back.
// With cursor_shown the text cursor is hidden while the box is up and
// shown again afterwards in the underline shape; otherwise it is left
// alone.
void show_help(bool cursor_shown);

// Makes F1 open the help box from now on, for a screen whose text cursor
// is shown (true) or hidden (false).
void use_help_box(bool cursor_shown);
