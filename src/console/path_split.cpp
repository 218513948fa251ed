/*
 * Both calls end in fnsplit_n, which empties the output buffers and returns 0.
 */
#include "console/path_split.h"

#include <initializer_list>

// Placeholder until the split is built.
int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext) {
    return fnsplit_n(path, drive, fn_max_drive, dir, fn_max_dir, name, fn_max_file, ext, fn_max_ext);
}
int fnsplit_n(const char*, char* drive, size_t, char* dir, size_t, char* name, size_t, char* ext, size_t) {
    // A null buffer is skipped; any other needs room for one byte.
    for (char* p : {drive, dir, name, ext})
        if (p) *p = 0;
    return 0;
}
