// The rules a hotlap or setup name follows as the player gives it: how a
// typed, pasted or command-line name is taken, and which names cannot name
// a lap's Pitcard. Plain text rules on the system's own names; the
// one fact of the system they need comes from the platform.
#pragma once
#include <string>
#include <string_view>

#include "platform/conventions.h"

// A control character in a name: bytes 1 to 31 and 127.
constexpr bool is_control_byte(unsigned char c) { return (c > 0 && c < 32) || c == 127; }

// A hotlap or setup name as the player gave it, taken as the system takes
// it: a text whose first and last characters are the same quote (" or ')
// is taken without them, as a file manager's "copy as path" and a
// terminal's drag and drop quote a name; where the system drops a name's
// trailing spaces and dots (trim_end), they go as well, so the Pitcard and
// the ZIP are named after the file that opens. Any other text is kept as
// it stands.
std::string settled_file_name(std::string_view text, bool trim_end = platform::names_lose_trailing_dots_and_spaces);

// Why a hotlap's name cannot name the Pitcard and the ZIP made from it, or
// empty when it can: no name at all, a control character (bytes 1 to 31 and 127), a
// pattern (a * or ? in the file name, the last component), or a file name
// of fewer than two characters (UTF-8 characters, as a cursor steps) after its folder (and its drive, where
// paths have drives), whose Pitcard, named by making the next-to-last
// character a T, would stand in another folder or nowhere.
std::string lap_name_refusal(std::string_view hotlap, bool drives = platform::paths_have_drives);
