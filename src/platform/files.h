// Files: what stands at a path, whose it is, opening, reading and writing,
// renaming and removing, following links and making folders, in standard
// C++ terms (files.cpp in posix/ and win/, files_common.cpp for the parts
// every system shares).
//
// Paths are the system's own strings (UTF-8 on POSIX; UTF-8 on Windows too,
// turned into UTF-16 at every call). Errors as platform/errors.h says.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace platform {

// Identity of a file on disk: two open files or paths with equal ids are
// the same file (hard links and other spellings of one name included). A
// default id names no file and equals no real one.
struct file_id {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool known = false;

    friend bool operator==(const file_id& a, const file_id& b) {
        return a.known && b.known && a.device == b.device && a.inode == b.inode;
    }
    friend bool operator!=(const file_id& a, const file_id& b) { return !(a == b); }
};

// What stands at a path, looked at without following a link.
enum class file_kind { none, regular, link, folder, other };

// Whose a file is, as far as trusting what it holds goes; ordered from the
// most trusted to the least.
enum class file_owner {
    user,    // the running user's own
    system,  // the system's (root's on POSIX) and no one else may write it:
             // an install, which every user may read but not change
    other,   // another user's, or the system's that others may write
};
// The less trusted of two owners (a link's and the file it leads to).
constexpr file_owner less_trusted(file_owner a, file_owner b) { return a > b ? a : b; }

struct path_info {
    file_kind kind = file_kind::none;
    file_id id;  // of the entry itself (a link's own id for a link)
    // The user may write to it (its own permissions, not the folder's); a
    // file with no write permission bit at all is not writable for anyone.
    bool writable = false;
    unsigned mode = 0;  // permission bits
    // Whose it is: on Windows by the owner the system keeps for the file
    // (the user's own SID, or the administrators' for an elevated one; the
    // system's, its services' and the administrators' otherwise count as
    // the system's), whatever its read-only attribute; the user's where the
    // file system keeps no owners.
    file_owner owner = file_owner::user;
    uint64_t names = 1;  // how many names (hard links) the entry has
};

// The identity of the file a path leads to, links followed.
int identity_of(const std::string& path, file_id& out);

// Looks at path without following a link. Returns 0 also when nothing is
// there (kind none); an error only when the system cannot tell.
int look_at(const std::string& path, path_info& out);

// An open file; closed when the object goes. Move only.
class file {
public:
    file() = default;
    ~file();
    file(file&& other) noexcept;
    file& operator=(file&& other) noexcept;
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    bool is_open() const { return handle_ != -1; }
    // Closes now; gives the error the system reports on closing (a write
    // that did not reach the disk can show only here).
    int close();

    // The system's handle; only the platform implementation uses it.
    intptr_t handle() const { return handle_; }
    explicit file(intptr_t handle) : handle_(handle) {}

private:
    intptr_t handle_ = -1;
};

// What an open file is.
struct file_info {
    file_id id;
    bool regular = false;
    uint64_t size = 0;
    int64_t modified = 0;                 // seconds since 1970, UTC
    unsigned mode = 0;                    // permission bits
    file_owner owner = file_owner::user;  // whose it is, as path_info says
    uint64_t names = 1;                   // how many names (hard links) it has
    // When its bytes or its record last changed, finer than a second (POSIX:
    // the change time in nanoseconds; Windows: the last write in 100 ns
    // steps): a file rewritten in place at the same size reads another.
    int64_t changed = 0;
};
int info_of(const file& f, file_info& out);

// Whether users other than this one may make and remove names in the
// folder that holds path: a folder anyone or its group may write, or
// another user's (root's kept closed is not). Never on Windows, whose
// folders carry no owner that matters here.
bool others_may_write_folder_of(const std::string& path);

// The rule for a file of the user's met at path: one with more than one
// name (names, as info_of or look_at give it) in a folder others may write
// is not taken as the user's own, since another user may have made the
// name at path for it (error_second_name); 0 otherwise.
int second_name_refusal(const std::string& path, uint64_t names);

// Opens a regular file for reading. Never waits: a pipe, device, folder or
// socket of that name is refused (error_not_regular) without blocking. A
// symbolic link is followed only when follow_link; the file opened is then
// checked, so what is read is the file that passed the check.
int open_for_reading(const std::string& path, file& out, bool follow_link = true);

// Opens path for writing (and reading, where the user may) without
// following a symbolic link (error_link) and only when it is, or becomes, a
// regular file (error_not_regular); created with mode (less the user's
// mask) when missing, never emptied.
int open_for_writing(const std::string& path, file& out, unsigned mode = 0666);

// Reads up to size bytes, as many as the file holds; got says how many.
// An interrupted read is taken up again.
int read_all(const file& f, void* data, size_t size, size_t& got);
// Reads the whole file into out.
int read_whole(const file& f, std::string& out);
// Writes all size bytes; an interrupted or partial write is taken up again.
int write_all(const file& f, const void* data, size_t size);
// The same to a descriptor the program did not open (the terminal's
// output). Calls nothing but the system's write, so a signal handler may
// use it.
int write_all_to(intptr_t handle, const void* data, size_t size);
// Reads up to size bytes from offset on; got says how many (fewer only at
// the file's end). Where a sequential read then goes on is not said.
int read_at(const file& f, uint64_t offset, void* data, size_t size, size_t& got);
// Writes all size bytes at offset.
int write_at(const file& f, uint64_t offset, const void* data, size_t size);
// Cuts the file to size bytes.
int truncate_file(const file& f, uint64_t size);
// Puts the file's bytes on disk.
int sync_file(const file& f);
// Sets the file's permission bits.
int set_mode(const file& f, unsigned mode);

// Makes a new, empty regular file at path, only where nothing has that
// name (EEXIST otherwise; a link there is not followed), with mode less
// the user's mask, on every file system: the one sure way to claim a free
// name where rename_to_free_name has none.
int create_new_file(const std::string& path, unsigned mode, file& out);

// Gives a file another name, replacing what had it (atomic on POSIX).
int rename_file(const std::string& from, const std::string& to);
// Gives a file another name only where that name is free: EEXIST, with
// both names left as they were, when something has it; error_no_free_name,
// both names left as they were, on a file system that has no way to make
// sure (neither a rename that refuses to replace nor hard links): a look
// at the name first would leave a moment in which another run's file could
// be replaced.
int rename_to_free_name(const std::string& from, const std::string& to);
// Removes a file (not a folder); a link is removed, never followed.
int remove_file(const std::string& path);
// Puts a folder's entries on disk (after a rename in it).
void sync_folder_of(const std::string& path);

// Makes the folder path and those above it that are missing, each new one
// with mode (less the umask). 0 when the folder is there afterwards, else
// the error number.
int make_folders(const std::string& path, unsigned mode);

// Follows a chain of symbolic links from path to the name that is no link
// (which may not exist yet): target gets that name, and owner the least
// trusted owner of the links met (user when path is no link). Each link
// is judged and read as one (on Linux through a descriptor of the link
// itself): its owner and the text followed are those of the same link,
// whatever is renamed over its name meanwhile. 0 or the error number.
int follow_links(const std::string& path, std::string& target, file_owner& owner);

}  // namespace platform
