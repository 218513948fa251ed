// The line editor: one text field edited in place on the screen.
#pragma once
#include <cstddef>
#include <string>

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

// What a field's text is, which says what its bytes mean and what may be
// typed into it:
// - file_name: a system_path's bytes (POSIX: raw bytes; Windows: UTF-8),
//   shown through shown_name; the cursor steps over a character as
//   name_char_length does, and any character typed goes in exactly.
// - free_text: code page 437 bytes, one a character. A typed character
//   with no code page 437 form is written as its nearest form where it has
//   one (dashes, quotation marks, the ellipsis), and otherwise refused with
//   the terminal's bell.
enum class text_kind { file_name, free_text };

// Edits text in a field of width cells at column, row; the text may grow
// to max_length bytes, longer than the field. Returns the key that ended
// the edit; text changes only when the edit is accepted (or a file is
// picked). With a lookup the field offers the file selector. While the
// cursor shows, its shape tells the typing mode: the underline for insert,
// the block for overwrite; the edit always ends with the underline.
int edit_field(int column, int row, std::string& text, text_kind kind, size_t max_length, int width, int active_attr,
               int idle_attr, const file_lookup* lookup = nullptr);
