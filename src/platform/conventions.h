// The system's facts about names and the ways of its users, for the texts
// the program shows (conventions.cpp). The one header outside posix/ and
// win/ that says which system it is built for.
#pragma once
#include <climits>
#include <cstddef>
#include <string>

namespace platform {

// paths_have_drives: whether a letter and a colon at the start of a path
// name a drive (so "C:*" is a search of drive C), or are part of a name.
// names_lose_trailing_dots_and_spaces: whether the system drops the spaces
// and dots at the end of a file's name when it opens it ("LAP.HLA. " opens
// LAP.HLA), so a name is taken without them before anything is made of it.
// longest_path_bytes: the longest path the system opens, in the bytes of
// the program's own strings: PATH_MAX less its terminator on POSIX; on
// Windows 32766 UTF-16 units (the long-path form's limit), each at most
// three bytes in UTF-8.
#ifdef _WIN32
constexpr bool paths_have_drives = true;
constexpr bool names_lose_trailing_dots_and_spaces = true;
constexpr size_t longest_path_bytes = 32766 * 3;
#else
constexpr bool paths_have_drives = false;
constexpr bool names_lose_trailing_dots_and_spaces = false;
#ifdef PATH_MAX
constexpr size_t longest_path_bytes = PATH_MAX - 1;
#else
constexpr size_t longest_path_bytes = 4095;
#endif
#endif

// Whose ways the texts for the user follow: those of POSIX systems (`/`
// between folders, the XDG settings folder, a POSIX shell's loop) or of
// Windows (`\` between folders, %APPDATA%, a loop that cmd runs).
enum class user_conventions { posix, windows };
#ifdef _WIN32
constexpr user_conventions conventions = user_conventions::windows;
#else
constexpr user_conventions conventions = user_conventions::posix;
#endif

// A path as the users of those conventions write it. The program takes `\`
// and `/` alike and keeps `/` inside; Windows shows `\` between folders, so
// there every `/` becomes `\`. Unchanged on POSIX.
std::string shown_path(const std::string& path, user_conventions as = conventions);

}  // namespace platform
