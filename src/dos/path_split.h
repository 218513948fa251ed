// Splitting a path into drive, directory, base name and extension.
#pragma once
#include <cstddef>
#include <string_view>

constexpr int fn_wildcards = 1;  // '*' or '?' in the name or extension
constexpr int fn_extension = 2;
constexpr int fn_filename = 4;
constexpr int fn_directory = 8;
constexpr int fn_drive = 16;

// A folder separator: either slash, as DOS took both.
constexpr bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// A path's parts, each a view into the path: drive ("C:", only where
// drives are asked for), folder (up to and with its last separator), base
// name and extension (the last component's final dot and what follows it;
// empty when that component has no dot). Nothing is cut or skipped: the
// parts joined give the path back. The one split every caller uses.
struct path_parts {
    std::string_view drive, dir, base, ext;
    // The last component: base name and extension.
    std::string_view file() const { return std::string_view(base.data(), base.size() + ext.size()); }
};
path_parts split_path(std::string_view path, bool drives = true);

// Buffer sizes of the classic split, terminator included.
constexpr size_t fn_max_drive = 3;
constexpr size_t fn_max_dir = 66;
constexpr size_t fn_max_file = 9;
constexpr size_t fn_max_ext = 5;

// The classic split: leading spaces skipped (as split_path with drives),
// every part cut to the sizes above; any buffer may be
// null. Returns the bit set of the parts present.
int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext);
// (fnsplit keeps its DOS name and sizes for a reader who knows them, and
// its tests hold the rule the program's own splits keep.)

// The same split into buffers of the given sizes (each part cut to fit).
int fnsplit_n(const char* path, char* drive, size_t drive_size, char* dir, size_t dir_size, char* name,
              size_t name_size, char* ext, size_t ext_size);
