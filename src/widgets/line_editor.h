// The line editor: one text field edited in place on the screen.
#pragma once
#include <cstddef>

// A field's file lookup: F2, or an accepting key while the name or the
// extension in the text holds a wildcard, opens the file selector under
// title. The text's folder, name and extension make the search pattern;
// pattern (such as "*.HL?") is searched in the text's folder (the current
// one when it names none, a drive alone counting as a folder where paths
// have drives) when the text holds no wildcard, and its extension stands
// in for one the text leaves out. The picked name goes behind that folder.
// The text is first taken as a file name (settled_file_name: a quoted name
// without its quotes), on F2 and on every accepting key.
struct file_lookup {
    const char* title;
    const char* pattern;
};

// Ctrl-Y: empties the field.
constexpr int key_ctrl_y = 25;

// Edits text (a buffer of text_size bytes) in a field of width cells at
// column, row. Returns the key that ended the edit. With a lookup the
// field offers the file selector. While the cursor shows, its shape tells
// the typing mode: the underline for insert, the block for overwrite; the
// edit always ends with the underline.
int edit_field(int column, int row, char* text, size_t text_size, int width, int active_attr, int idle_attr,
               const file_lookup* lookup = nullptr);
