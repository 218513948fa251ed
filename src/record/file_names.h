// File-name helpers of the program entry.
#pragma once
#include <cstddef>
#include <string>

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
// (set_extension keeps its DOS name and rule for a reader who knows them.
// The program's own path is a system path, whose backslashes it would
// turn into separators, so settings_path_for names the settings file by
// the system's own separators instead.)
