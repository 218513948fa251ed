// Files, the parts that are the same on every system: the texts of the
// errors, the file handle's ownership, reading a file whole and a path
// written plainly (plain_path). The system calls are in posix/files.cpp and
// win/files.cpp.
#include <cerrno>
#include <new>
#include <vector>

#include "platform/conventions.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system_errors.h"

namespace platform {

// Turns the seam's int errors into words, keeps an open handle with a single owner, and builds
// whole-file reads and plain paths out of smaller steps. left_alone_text words the refusals itself
// and hands other codes to error_text, which passes those it does not list to system_error_text. A
// move leaves -1 in the source, so two file objects never close one handle. plain_path works on
// the text alone and asks the system nothing.
std::string error_text(int error) {
    switch (error) {
    case 0: return "";
    case error_not_regular: return "not a regular file";
    case error_link: return "a symbolic link, not followed";
    case error_short: return "the file is too short";
    case error_read_only: return "read-only";
    case error_not_own: return "belongs to another user";
    case error_locked: return "being written by another run";
    case error_no_locks: return "the file system here keeps no locks, so runs at once could lose entries";
    case error_second_name: return "has more than one name, in a folder others may write";
    case error_no_free_name: return "the file system here cannot make a name only where it is free";
    default: return system_error_text(error);
    }
}

std::string left_alone_text(int error) {
    switch (error) {
    case error_not_regular: return "not a regular file, left as it is";
    case error_link: return "a symbolic link, left as it is";
    case error_read_only: return "read-only, left as it is";
    case error_not_own: return "belongs to another user, left as it is";
    case error_second_name: return "has more than one name, in a folder others may write, left as it is";
    default: return error_text(error);
    }
}

// The count is tested first, so the folder is looked at only for a file with a second name.
int second_name_refusal(const std::string& path, uint64_t names) {
    return names > 1 && others_may_write_folder_of(path) ? error_second_name : 0;
}

file::~file() { close(); }

file::file(file&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

file& file::operator=(file&& other) noexcept {
    // Without this test a move onto itself would close the file and lose its handle. The close
    // below drops its error, so a caller who needs it calls close first.
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

int read_whole(const file& f, std::string& out) {
    out.clear();
    char buf[65536];
    for (;;) {
        size_t got = 0;
        // An error here leaves the blocks read so far in out.
        if (const int e = read_all(f, buf, sizeof buf, got)) return e;
        try {
            // The seam reports errors as ints, so running out of memory becomes ENOMEM, with out
            // emptied.
            out.append(buf, got);
        } catch (const std::bad_alloc&) {
            out.clear();
            return ENOMEM;
        }
        // A block that is not full marks the end; a file of exactly 65536 bytes takes a second
        // read that gets 0.
        if (got < sizeof buf) return 0;
    }
}

std::string plain_path(const std::string& path) {
    const auto separator = [](char c) { return c == '/' || (paths_have_drives && c == '\\'); };
    // What stays whatever the ".." parts: the root, a drive and its root,
    // or a network share's "//server/share".
    size_t at = 0;     // the head's length
    size_t fixed = 0;  // parts below the head that ".." never takes off
    if (paths_have_drives && path.size() >= 3 && path[1] == ':' && separator(path[2])) {
        at = 3;
    } else if (paths_have_drives && path.size() >= 2 && separator(path[0]) && separator(path[1])) {
        at = 2;
        // Server and share count as two parts, so "//server/share/../x" gives "//server/share/x".
        fixed = 2;
    } else if (!path.empty() && separator(path[0])) {
        at = 1;
    } else {
        // A relative path comes back untouched, its dots included, and so does "C:x" on Windows.
        return path;
    }
    std::string out = path.substr(0, at);
    for (char& c : out)
        if (separator(c)) c = '/';
    std::vector<std::string> parts;
    while (at <= path.size()) {
        size_t end = at;
        while (end < path.size() && !separator(path[end])) ++end;
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            // At the root a ".." is dropped: "/../a" gives "/a", and "/a/b/../c" gives "/a/c".
            if (parts.size() > fixed) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return out;
}

}  // namespace platform
