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
