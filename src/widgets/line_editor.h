// The line editor: one text field edited in place on the screen.
#pragma once
#include <cstddef>

// Edits text (a buffer of text_size bytes) in a field of width cells at
// column, row. Returns the key that ended the edit. Rows 4 and 5 offer the
// file selector.
int edit_field(int column, int row, char* text, size_t text_size, int width, int active_attr, int idle_attr);
