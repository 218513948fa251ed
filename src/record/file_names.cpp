/*
 * Replaces a file name's extension in place within a fixed buffer, checking the room before each
 * write that lengthens the name.
 */
#include "record/file_names.h"

#include <cstring>

char* set_extension(char* path, size_t path_size, const char* required_ext, const char* new_ext) {
    if (!path || path_size == 0) return nullptr;
    size_t len = strnlen(path, path_size);
    if (len == path_size) return nullptr;  // not a terminated text
    for (size_t i = 0; i < len; ++i)
        if (path[i] == '\\') path[i] = '/';

    char* dot = std::strrchr(path, '.');
    size_t ext_start;
    // A slash after the last dot puts that dot in a folder's name: "A.B/LAP" gets a dot appended.
    if (dot && !std::strchr(dot, '/')) {
        ext_start = size_t(dot - path) + 1;
    } else {
        if (len + 2 > path_size) return nullptr;
        path[len++] = '.';
        path[len] = 0;
        ext_start = len;
    }
    if (required_ext && std::strcmp(path + ext_start, required_ext) != 0) return nullptr;

    while (*new_ext == '.') ++new_ext;
    size_t n = strnlen(new_ext, 3);
    // One byte more for the terminator: "LAP.ZIP" needs 4 + 3 + 1 = 8.
    if (ext_start + n + 1 > path_size) return nullptr;
    std::memcpy(path + ext_start, new_ext, n);
    path[ext_start + n] = 0;
    return path;
}
