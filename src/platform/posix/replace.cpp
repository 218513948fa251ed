// Replacing a file whole on POSIX systems: an unnamed temporary file
// (O_TMPFILE, Linux) named only for the moment of the rename, or a named
// one (mkstemp) elsewhere; in place where the folder takes no new file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/paths.h"
#include "platform/posix/owner.h"
#include "platform/replace_parts.h"

namespace platform {

namespace replace_parts {

bool begins_with(const std::string& name, const std::string& stem) { return name.compare(0, stem.size(), stem) == 0; }

// An attempt number or mkstemp's six letters and digits.
bool temp_tail(const std::string& tail) {
    if (tail.empty() || tail.size() > 6) return false;
    for (char c : tail)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// Process ids are this machine's, where a replace's file goes with its run.
bool written_lately(const std::string&) { return false; }

bool running(long pid) {
    if (pid <= 0 || pid == long(getpid())) return false;
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

unsigned long own_process_id() { return static_cast<unsigned long>(getpid()); }

int create_new(const std::string& path, unsigned mode, file& out) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode & 0777));
    if (fd < 0) return errno;
    out = file{intptr_t(fd)};
    return 0;
}

namespace {

// The contents, with the old file's permissions (and owner, where we may
// give it), written whole and on disk before the file gets its name.
int fill(const file& f, const struct stat* old, mode_t mode, const void* data, size_t n) {
    if (int e = set_mode(f, mode)) return e;
    if (old && (old->st_uid != geteuid() || old->st_gid != getegid()))
        (void)!fchown(int(f.handle()), old->st_uid, old->st_gid);  // best effort: only root may give a file away
    if (int e = write_all(f, data, n)) return e;
    return sync_file(f);
}

#ifdef O_TMPFILE
// Gives the unnamed file f a fresh temporary name beside target (left in
// name). 0 or the error number.
int link_unnamed(const file& f, const std::string& target, std::string& name) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", int(f.handle()));
    return make_first_free(temp_prefix(target), name, [&](const std::string& candidate) {
        return linkat(AT_FDCWD, self, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    });
}
#endif

// Writes through the old file: for a folder where no new name can be made.
// The file is opened without following a link and without waiting (a FIFO
// swapped in meanwhile is refused, not waited on), for reading too where
// the user may, so that a failed write can put the old bytes back; the
// file opened is checked again, as the one looked at may have been swapped.
replace_result rewrite_in_place(const std::string& target, const void* data, size_t n, const replace_options& options) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open(target.c_str(), O_RDWR | flags);
    if (fd < 0 && errno == EACCES) fd = open(target.c_str(), O_WRONLY | flags);
    if (fd < 0) return failed(target, errno);
    file f{intptr_t(fd)};
    struct stat st;
    if (fstat(fd, &st) != 0) return failed(target, errno);
    if (!S_ISREG(st.st_mode)) return refused(target, error_not_regular);
    if (options.only_own && posix::owner_of(st) != file_owner::user) return refused(target, error_not_own);
    if (options.only_own)
        if (const int e = second_name_refusal(target, uint64_t(st.st_nlink))) return refused(target, e);
    return rewrite_open_file(f, target, data, n);
}

}  // namespace

replace_result replace_resolved(const std::string& target, const void* data, size_t n, const replace_options& options) {
    struct stat st;
    const bool exists = lstat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return failed(target, errno);
    mode_t mode;
    if (exists) {
        if (S_ISLNK(st.st_mode)) return refused(target, error_link);
        if (!S_ISREG(st.st_mode)) return refused(target, error_not_regular);
        if (options.only_own && posix::owner_of(st) != file_owner::user) return refused(target, error_not_own);
        // Only the user's own: a second name in a folder others may write
        // may be another user's, made for one of the user's files.
        if (options.only_own)
            if (const int e = second_name_refusal(target, uint64_t(st.st_nlink))) return refused(target, e);
        // A file without write permission was made read-only on purpose, by
        // the user; another user's that the user may not write is simply
        // that user's, and said to be.
        if ((st.st_mode & 0222) == 0 || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return refused(target, posix::owner_of(st) == file_owner::user ? error_read_only : error_not_own);
        mode = st.st_mode & 07777;
        if (options.keep_hard_links && st.st_nlink > 1) return rewrite_in_place(target, data, n, options);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = mode_t(options.new_file_mode) & 07777 & ~mask;
    }
    const struct stat* old = exists ? &st : nullptr;

#ifdef O_TMPFILE
    // The new contents go first into a file of the folder that has no name
    // yet and get one only when complete and on disk, so a save killed part
    // way leaves no stray file. Where the file system cannot do that, a
    // named temporary file does the same job.
    const int unnamed = open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        file f{intptr_t(unnamed)};
        if (int e = fill(f, old, mode, data, n)) return failed(target, e);  // the disk said no: the old file stays
        std::string name;
        // Named and renamed at once: the name exists for two system calls.
        if (link_unnamed(f, target, name) == 0) {
            const file_id id = id_of_open(f);
            f.close();
            if (int e = rename_file(name, target)) {
                remove_file(name);
                return failed(target, e);
            }
            sync_folder_of(target);
            return succeeded(target, false, id);
        }
        // No way to name it here (no /proc): the named file below.
    }
#endif
    std::string name = temp_prefix(target) + "XXXXXX";
    const int named = mkstemp(name.data());
    if (named < 0) {
        const int e = errno;
        // The folder takes no new file; the old one may still be writable.
        if ((e == EACCES || e == EPERM) && exists && options.in_place_when_folder_is_closed)
            return rewrite_in_place(target, data, n, options);
        return failed(target, e);
    }
    file f{intptr_t(named)};
    int e = fill(f, old, mode, data, n);
    const file_id id = id_of_open(f);
    const int closed = f.close();
    if (!e) e = closed;
    if (!e) e = rename_file(name, target);
    if (e) {
        remove_file(name);
        return failed(target, e);
    }
    sync_folder_of(target);
    return succeeded(target, false, id);
}

}  // namespace replace_parts

namespace {

#ifndef O_PATH
bool same_change_time(const struct stat& a, const struct stat& b) {
#ifdef __APPLE__
    return a.st_ctimespec.tv_sec == b.st_ctimespec.tv_sec && a.st_ctimespec.tv_nsec == b.st_ctimespec.tv_nsec;
#else
    return a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
#endif
}
#endif

// Whose a link is: a link's own permissions mean nothing, so only root's
// links count as the system's.
file_owner link_owner(const struct stat& st) {
    return st.st_uid == geteuid() ? file_owner::user : st.st_uid == 0 ? file_owner::system : file_owner::other;
}

// Reads the link at path, looked at and read as one: its owner and its
// text are those of the same link, whatever is renamed over its name in
// between. 0 with is_link false when no link stands there (or nothing can
// be looked at), 0 with is_link true and st and text filled, or the error.
int read_one_link(const std::string& path, bool& is_link, struct stat& st, std::string& text) {
    is_link = false;
#ifdef O_PATH
    // The link itself, opened and kept: fstat and readlinkat then speak of
    // that one inode.
    const int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    file held{intptr_t(fd)};
    if (fstat(fd, &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    for (;;) {
        const ssize_t len = readlinkat(fd, "", buf.data(), buf.size());
        if (len < 0) return errno;
        if (size_t(len) < buf.size()) {
            text.assign(buf.data(), size_t(len));
            break;
        }
        buf.resize(buf.size() * 2);
    }
#else
    // No way to hold a link itself: looked at before and after the read, and
    // read again when what stands at the name changed meanwhile (a link's
    // text never changes, and every rename of it changes its change time,
    // so the same inode and change time, to the nanosecond, mean the same
    // link all along).
    for (int tries = 0;; ++tries) {
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t len = readlink(path.c_str(), buf.data(), buf.size());
        struct stat after;
        if (len >= 0 && size_t(len) < buf.size() && lstat(path.c_str(), &after) == 0 && after.st_ino == st.st_ino &&
            after.st_dev == st.st_dev && same_change_time(after, st) && S_ISLNK(after.st_mode)) {
            text.assign(buf.data(), size_t(len));
            break;
        }
        if (len < 0 && errno != ENOENT && errno != EINVAL) return errno;
        if (tries == 100) return EAGAIN;
    }
#endif
    is_link = true;
    return 0;
}

}  // namespace

int follow_links(const std::string& path, std::string& target, file_owner& owner) {
    target = path;
    owner = file_owner::user;
    for (int hops = 0; hops < 40; ++hops) {
        bool is_link = false;
        struct stat st;
        std::string next;
        if (const int e = read_one_link(target, is_link, st, next)) return e;
        if (!is_link) return 0;
        owner = less_trusted(owner, link_owner(st));
        if (next.empty()) return ENOENT;
        // A relative link is read from the folder that holds the link.
        if (next[0] != '/' && target.find('/') != std::string::npos) next = folder_of(target) + "/" + next;
        target = next;
    }
    return ELOOP;
}

int create_unnamed_replacement(const std::string& target, unsigned mode, file& out, std::string& name) {
    out = file();
    name.clear();
#ifdef O_TMPFILE
    const int fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode_t(mode & 0777));
    if (fd >= 0) {
        file f{intptr_t(fd)};
        // Named later through /proc: without it, a named file from the start.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        if (::access(self, F_OK) == 0) {
            out = std::move(f);
            return 0;
        }
    }
#endif
    remove_stale_replacements(target);
    return create_replacement(target, mode, out, name);
}

int name_replacement(const file& f, const std::string& target, std::string& name) {
#ifdef O_TMPFILE
    return replace_parts::link_unnamed(f, target, name);
#else
    (void)f, (void)target, (void)name;
    return EINVAL;
#endif
}

int make_folders(const std::string& path, unsigned mode) {
    if (path.empty()) return ENOENT;
    // Each level from the top; the ones already there are passed by.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string level = path.substr(0, at);
        if (!level.empty() && level.back() != '/' && mkdir(level.c_str(), mode_t(mode) & 07777) != 0) {
            const int e = errno;
            struct stat st;
            if (e != EEXIST || stat(level.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return e == EEXIST ? ENOTDIR : e;
        }
        if (at == std::string::npos) return 0;
    }
}

}  // namespace platform
