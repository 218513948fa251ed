#include "dos/path_split.h"

#include <cstring>

namespace {

// ASCII only: the answer must not depend on the locale.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Copies len bytes of a part into a buffer of size bytes, cut to fit; a null
// or empty buffer is skipped.
void put_part(char* out, size_t size, const char* from, size_t len) {
    if (!out || size == 0) return;
    if (len > size - 1) len = size - 1;
    std::memcpy(out, from, len);
    out[len] = 0;
}

}  // namespace

int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext) {
    return fnsplit_n(path, drive, fn_max_drive, dir, fn_max_dir, name, fn_max_file, ext, fn_max_ext);
}

int fnsplit_n(const char* path, char* drive, size_t drive_size, char* dir, size_t dir_size, char* name,
              size_t name_size, char* ext, size_t ext_size) {
    if (!path) path = "";
    while (*path == ' ') ++path;
    const size_t len = std::strlen(path);

    // A drive is a letter and a colon at the very start.
    size_t drive_len = 0;
    if (len >= 2 && path[1] == ':' && is_letter(path[0])) drive_len = 2;

    // The directory runs to the last separator, which it keeps.
    size_t last_start = drive_len;
    for (size_t i = drive_len; i < len; ++i)
        if (is_path_separator(path[i])) last_start = i + 1;

    // The extension starts at the final dot of the last component.
    size_t ext_start = len;
    for (size_t i = len; i > last_start; --i)
        if (path[i - 1] == '.') {
            ext_start = i - 1;
            break;
        }

    const char* last = path + last_start;
    const size_t dir_len = last_start - drive_len;
    const size_t name_len = ext_start - last_start;
    const size_t ext_len = len - ext_start;

    put_part(drive, drive_size, path, drive_len);
    put_part(dir, dir_size, path + drive_len, dir_len);
    put_part(name, name_size, last, name_len);
    put_part(ext, ext_size, path + ext_start, ext_len);

    // The bits describe the path itself, not what fitted into the buffers:
    // a wildcard past the cut still makes the name a pattern.
    int bits = 0;
    if (std::strpbrk(last, "*?")) bits |= fn_wildcards;
    if (ext_len) bits |= fn_extension;
    if (name_len) bits |= fn_filename;
    if (dir_len) bits |= fn_directory;
    if (drive_len) bits |= fn_drive;
    return bits;
}
