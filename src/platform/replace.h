// Replacing a file whole. The new bytes go into a temporary file in the
// target's folder, are flushed to disk and renamed over the old name, so a
// reader sees the old contents or the new ones, never a mix, and a failure
// at any point leaves the old file as it was. (replace_common.cpp, and
// replace.cpp in posix/ and win/.)
#pragma once
#include <cstddef>
#include <string>

#include "platform/files.h"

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
    // A target with more than one name (hard links): rewrite it in place
    // too, so every name keeps leading to the one file. Off: the name
    // given gets a new file and the other names keep the old one.
    bool keep_hard_links = false;
    // Permissions of a file that did not exist yet, before the umask. An
    // existing file keeps its own.
    unsigned new_file_mode = 0666;
    // Only the user's own files: a target, or a link on the way to it, that
    // belongs to anyone else is refused (error_not_own), never followed or
    // written; so is a target that second_name_refusal does not take as the
    // user's (error_second_name).
    bool only_own = false;
};

// How a replace went. ok: the file at written_path holds the bytes.
// Otherwise error says why as every call here does (error_not_regular,
// error_link, error_read_only, or the system's error), reason says it in
// words, and the old file, if any, is unchanged.
struct replace_result {
    bool ok = false;
    bool in_place = false;     // written through the old file, not renamed over it
    std::string written_path;  // the file written (or refused): the target of a followed link
    file_id id;                // ok: the identity of the file written, now at written_path
    int error = 0;
    std::string reason;
};

// Replaces the file at path by the n bytes at data. Refused, with the file
// left alone: a target that is not a regular file (folder, FIFO, device), a
// symbolic link unless options.link says to follow it, and an existing file
// without write permission for the user. Signals that end the program are
// held back while a temporary file exists, so none is left behind by them.
replace_result replace_file(const std::string& path, const void* data, size_t n, const replace_options& options = {});

// Removes the temporary files that replaces of path left behind when their
// process was killed outright: only regular files, only names of the
// replace's own pattern, only those of processes no longer running, beside
// the file a link at path leads to only when the link is the user's own.
// Returns how many went.
int remove_stale_replacements(const std::string& path);

// Makes a new, empty file beside target for the bytes that are to replace
// it, under a name of the replace's own pattern (the target's name, ".new-",
// the process id, "-" and an attempt number), so that
// remove_stale_replacements clears it away should this run be killed
// before it is renamed or removed. Open for reading and writing, made with
// mode less the user's mask. name gets its path.
int create_replacement(const std::string& target, unsigned mode, file& out, std::string& name);

// The same, but with no name at all where the system can make such a file
// (O_TMPFILE on Linux, and a way to name it later): a run killed before the
// rename then leaves nothing behind, and name stays empty. Elsewhere the
// temporary files that killed runs left beside target are removed first
// (remove_stale_replacements) and a named one is made as above.
int create_unnamed_replacement(const std::string& target, unsigned mode, file& out, std::string& name);
// Gives a file that create_unnamed_replacement made without a name a
// temporary name of create_replacement's pattern beside target, ready to
// be renamed over it; name gets its path.
int name_replacement(const file& f, const std::string& target, std::string& name);

}  // namespace platform
