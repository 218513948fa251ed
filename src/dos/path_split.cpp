#include "dos/path_split.h"

#include <cstring>

namespace {

// ASCII only: the answer must not depend on the locale.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Copies a part into a buffer of size bytes, cut to fit; a null or empty
// buffer is skipped.
void put_part(char* out, size_t size, std::string_view part) {
    if (!out || size == 0) return;
    size_t len = part.size();
    if (len > size - 1) len = size - 1;
    std::memcpy(out, part.data(), len);
    out[len] = 0;
}

}  // namespace

path_parts split_path(std::string_view path, bool drives) {
    // A drive is a letter and a colon at the very start.
    size_t drive_len = 0;
    if (drives && path.size() >= 2 && path[1] == ':' && is_letter(path[0])) drive_len = 2;

    // The folder runs to the last separator, which it keeps.
    size_t last_start = drive_len;
    for (size_t i = drive_len; i < path.size(); ++i)
        if (is_path_separator(path[i])) last_start = i + 1;

    // The extension starts at the final dot of the last component.
    size_t ext_start = path.size();
    for (size_t i = path.size(); i > last_start; --i)
        if (path[i - 1] == '.') {
            ext_start = i - 1;
            break;
        }

    path_parts parts;
    parts.drive = path.substr(0, drive_len);
    parts.dir = path.substr(drive_len, last_start - drive_len);
    parts.base = path.substr(last_start, ext_start - last_start);
    parts.ext = path.substr(ext_start);
    return parts;
}

int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext) {
    return fnsplit_n(path, drive, fn_max_drive, dir, fn_max_dir, name, fn_max_file, ext, fn_max_ext);
}

int fnsplit_n(const char* path, char* drive, size_t drive_size, char* dir, size_t dir_size, char* name,
              size_t name_size, char* ext, size_t ext_size) {
    if (!path) path = "";
    while (*path == ' ') ++path;
    const path_parts parts = split_path(path);

    put_part(drive, drive_size, parts.drive);
    put_part(dir, dir_size, parts.dir);
    put_part(name, name_size, parts.base);
    put_part(ext, ext_size, parts.ext);

    // The bits describe the path itself, not what fitted into the buffers:
    // a wildcard past the cut still makes the name a pattern.
    int bits = 0;
    if (parts.file().find_first_of("*?") != std::string_view::npos) bits |= fn_wildcards;
    if (!parts.ext.empty()) bits |= fn_extension;
    if (!parts.base.empty()) bits |= fn_filename;
    if (!parts.dir.empty()) bits |= fn_directory;
    if (!parts.drive.empty()) bits |= fn_drive;
    return bits;
}
