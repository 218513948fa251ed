// The whole-file replace, inside the platform: the parts every system
// shares (replace_common.cpp) and the two each system supplies
// (posix/replace.cpp, win/replace.cpp). Not for use outside the platform.
#pragma once

#include <cerrno>
#include <string>

#include "platform/replace.h"

namespace platform::replace_parts {

// The temporary names: the target's name, ".new-", the process id, "-" and
// a short tail. The process id tells a later run whether the file's writer
// still runs.
extern const char temp_infix[];
// A temporary name of this run but its tail: the target's name, ".new-",
// this process's id and "-".
std::string temp_prefix(const std::string& target);

// Makes the first of this run's temporary names beside a file that is
// free (prefix + 0, 1, ...) through make, which gives 0, or EEXIST for a
// name taken, or another error number; name is the one made.
template <class Make>
int make_first_free(const std::string& prefix, std::string& name, Make make) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix + std::to_string(attempt);
        const int e = make(candidate);
        if (e == 0) {
            name = std::move(candidate);
            return 0;
        }
        if (e != EEXIST) return e;
    }
    return EEXIST;
}

replace_result failed(const std::string& path, int error, const char* reason = nullptr);
// A target the replace will not touch (error_link, error_not_regular,
// error_read_only), in the words of left_alone_text.
replace_result refused(const std::string& path, int error);
// A replace done; id is the written file's, taken from the open file.
replace_result succeeded(const std::string& path, bool in_place, const file_id& id);
// The identity of the open file f (unknown when the system cannot tell).
file_id id_of_open(const file& f);

bool all_digits(const std::string& s);

// Splits what follows "<name>.new-" in a temporary name into the writer's
// process id (digits, at most nine) and the tail after its dash; false when
// the name is not of that form.
bool split_temp_rest(const std::string& rest, std::string& pid, std::string& tail);

// Writes data through f, an open old file, over its old bytes, then sets
// its length and flushes it, and closes it: the replace in place, written
// through the old file, whose path is target. A failed write leaves the old
// contents as they were where the file could be read back.
replace_result rewrite_open_file(file& f, const std::string& target, const void* data, size_t n);

// Each system's own.
// This process's id, as temporary names carry it.
unsigned long own_process_id();
// Makes a new, empty file at path, open for reading and writing, made with
// mode less the user's mask where the system has one: 0, EEXIST when
// something has the name, or the system's error.
int create_new(const std::string& path, unsigned mode, file& out);
// Whether name begins with stem, as this system's disks compare names.
bool begins_with(const std::string& name, const std::string& stem);
// Whether tail can end a temporary name that this system's replace makes.
bool temp_tail(const std::string& tail);
// Whether the process of that id still runs (and may be writing its file);
// false for this process, which has no replace under way.
bool running(long pid);
// Whether the temporary file at path was written so lately that a run this
// process cannot see may still be writing it: on Windows a run of another
// session's or another machine's on a shared folder, whose process id
// means nothing here (even where it is this process's own). A run writes
// its temporary file as it goes and renames it moments after its last
// write; a killed run's file is cleared by a later run.
bool written_lately(const std::string& path);
// Replaces target, a name that is no followed link, by the n bytes at data.
replace_result replace_resolved(const std::string& target, const void* data, size_t n, const replace_options& options);

}  // namespace platform::replace_parts
