// Replacing a file's contents whole: the new bytes go into a temporary file
// in the target's folder, are flushed to disk and renamed over the old name,
// so a reader sees the old contents or the new ones, never a mix, and a
// failure at any point leaves the old file as it was.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// What to do when the target's name is a symbolic link.
enum class at_link {
    refuse,          // leave the link and what it points to alone
    replace_target,  // keep the link; replace the file it leads to, in that
                     // file's folder (a dangling link gets its file made)
};

struct replace_options {
    at_link link = at_link::refuse;
    // A folder where no new file can be made, holding a target the user may
    // write: rewrite the target in place (truncate, write, flush) instead of
    // not at all. The old contents are then lost if that write fails.
    bool in_place_when_folder_is_closed = true;
    // Permissions of a file that did not exist yet, before the umask. An
    // existing file keeps its own.
    unsigned new_file_mode = 0666;
};

// How a replace went. ok: the file at written_path holds the bytes.
// Otherwise error is the system's error number when the system refused
// (0 when we refused on our own), reason says why in words, and the old
// file, if any, is unchanged.
struct replace_result {
    bool ok = false;
    bool in_place = false;     // written through the old file, not renamed over it
    std::string written_path;  // the file written: the target of a followed link
    int error = 0;
    std::string reason;
};

// Replaces the file at path by the n bytes at data. Refused, with the file
// left alone: a target that is not a regular file (folder, FIFO, device), a
// symbolic link unless options.link says to follow it, and an existing file
// without write permission for the user. Signals that end the program are
// held back while a temporary file exists, so none is left behind by them.
replace_result replace_file(const std::string& path, const void* data, size_t n,
                            const replace_options& options = {});

// Removes the temporary files that replaces of path left behind when their
// process was killed outright: only regular files, only names of the
// replace's own pattern, only those of processes no longer running. Returns
// how many went.
int remove_stale_replacements(const std::string& path);

}  // namespace platform
