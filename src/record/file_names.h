// File-name helpers of the program entry.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"

// Forces the extension of the file name in path (a buffer of path_size
// bytes). Backslashes become forward slashes first, this platform's
// separator. The extension is what follows the last dot of the last
// component; without one a dot is appended. When required_ext is given and
// the present extension is not exactly it, returns null (the separator and
// dot changes stay). Leading dots of new_ext are skipped and at most three
// of its characters are written. Returns path, or null also when the buffer
// has no room, in which case the name is left as it was after the first
// two steps.
char* set_extension(char* path, size_t path_size, const char* required_ext, const char* new_ext);

// The name a hotlap goes by in the files made from it: the Pitcard's
// heading and the archive's name. A base name of at most 8 characters is
// split as DOS did (base name, and the extension with its dot cut to 4
// characters), so an 8.3 hotlap gives the names it always gave; a longer
// one, which DOS could not hold, is taken whole (base name and extension as
// they stand), so two long names never share a heading or an archive. The
// path's last component only; leading spaces are skipped; nothing is
// upper-cased.
struct hotlap_name_parts {
    std::string base;
    std::string ext;  // with its dot; empty when there is none
};
hotlap_name_parts hotlap_name(const char* hotlap_file);

// A hotlap or setup name as the player gave it, taken as the system takes
// it: a text whose first and last characters are the same quote (" or ')
// is taken without them, as a file manager's "copy as path" and a
// terminal's drag and drop quote a name; where the system drops a name's
// trailing spaces and dots (trim_end), they go as well, so the Pitcard and
// the ZIP are named after the file that opens. Any other text is kept as
// it stands.
std::string settled_file_name(std::string_view text,
                              bool trim_end = platform::names_lose_trailing_dots_and_spaces);

// Why a hotlap's name cannot name the Pitcard and the ZIP made from it, or
// empty when it can: a pattern (a * or ? in the file name, the last
// component), or a file name of fewer than two characters after its folder
// (and its drive, where paths have drives), whose Pitcard, named by making
// the next-to-last character a T, would stand in another folder or nowhere.
std::string lap_name_refusal(std::string_view hotlap, bool drives = platform::paths_have_drives);
