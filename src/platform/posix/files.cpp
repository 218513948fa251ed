// Files on POSIX systems: open, read, write, identity, temporary names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/posix/owner.h"
#include "platform/system_errors.h"

namespace platform {

namespace {

int fd_of(const file& f) { return int(f.handle()); }

file_id id_of(const struct stat& st) {
    file_id id;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.known = true;
    return id;
}

// The one place that decides what counts as a regular file to use.
int check_regular(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    return S_ISREG(st.st_mode) ? 0 : error_not_regular;
}

// An open that met a link it may not follow says ELOOP (or EMLINK on some
// BSDs), and one for writing that met a pipe or socket without a reader
// says ENXIO; the program says what stands there.
int open_error(const std::string& path, int error) {
    if (error == ENXIO) return error_not_regular;
    if (error != ELOOP && error != EMLINK) return error;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return error_link;
    return error;
}

}  // namespace

std::string system_error_text(int error) { return std::strerror(error); }

bool access_refused(int error) { return error == EACCES; }

int identity_of(const std::string& path, file_id& out) {
    out = file_id{};
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno;
    out = id_of(st);
    return 0;
}

namespace {

int look_at_once(const std::string& path, path_info& out) {
    out = path_info{};
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    out.id = id_of(st);
    out.mode = unsigned(st.st_mode & 07777);
    if (S_ISREG(st.st_mode))
        out.kind = file_kind::regular;
    else if (S_ISLNK(st.st_mode))
        out.kind = file_kind::link;
    else if (S_ISDIR(st.st_mode))
        out.kind = file_kind::folder;
    else
        out.kind = file_kind::other;
    // The real user's rights, as the person at the keyboard has them; a
    // file without any write permission was made read-only on purpose and
    // counts as such for root too.
    const int access_error = (st.st_mode & 0222) == 0 ? EACCES : ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
    out.writable = access_error == 0;
    if (access_error == ENOENT && out.kind != file_kind::link) {
        // Gone between the two looks (a link's access speaks of where it
        // leads, which may be nothing): nothing stands there now, or
        // another file, to be looked at again.
        out = path_info{};
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
        return EAGAIN;
    }
    out.owner = posix::owner_of(st);
    out.names = uint64_t(st.st_nlink);
    return 0;
}

}  // namespace

int look_at(const std::string& path, path_info& out) {
    // A name that another file takes (a rename over it) between the look
    // and the question of rights is looked at again, so that both speak
    // of one file.
    for (int tries = 0;; ++tries) {
        const int e = look_at_once(path, out);
        if (e != EAGAIN || tries == 10) return e == EAGAIN ? 0 : e;
    }
}

bool others_may_write_folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    // A folder that cannot be looked at is not known to be safe.
    if (::stat(folder.c_str(), &st) != 0) return true;
    if ((st.st_mode & 022) != 0) return true;
    return st.st_uid != ::geteuid() && st.st_uid != 0;
}

int file::close() {
    if (handle_ == -1) return 0;
    // The descriptor is gone after close whatever it says, EINTR included.
    const int r = ::close(int(handle_));
    handle_ = -1;
    return r == 0 || errno == EINTR ? 0 : errno;
}

int info_of(const file& f, file_info& out) {
    out = file_info{};
    struct stat st;
    if (::fstat(fd_of(f), &st) != 0) return errno;
    out.id = id_of(st);
    out.regular = S_ISREG(st.st_mode);
    out.size = uint64_t(st.st_size);
    out.modified = int64_t(st.st_mtime);
    out.mode = unsigned(st.st_mode & 07777);
    out.owner = posix::owner_of(st);
    out.names = uint64_t(st.st_nlink);
    out.changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + int64_t(st.st_ctim.tv_nsec);
    return 0;
}

namespace {

// Opens without waiting (a pipe of that name has no peer to wait for) and
// keeps the file only when it is a regular one; the no-wait flag then goes,
// since reads and writes of a regular file never wait and nothing else
// should have to think about it.
int open_regular(const std::string& path, int flags, mode_t mode, file& out) {
    out = file();
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return open_error(path, errno);
    file f{intptr_t(fd)};
    if (const int e = check_regular(fd)) return e;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out = std::move(f);
    return 0;
}

}  // namespace

int open_for_reading(const std::string& path, file& out, bool follow_link) {
    return open_regular(path, O_RDONLY | (follow_link ? 0 : O_NOFOLLOW), 0, out);
}

int open_for_writing(const std::string& path, file& out, unsigned mode) {
    const int e = open_regular(path, O_RDWR | O_CREAT | O_NOFOLLOW, mode_t(mode), out);
    // A file its owner may write but not read is still written.
    return e == EACCES ? open_regular(path, O_WRONLY | O_CREAT | O_NOFOLLOW, mode_t(mode), out) : e;
}

int read_all(const file& f, void* data, size_t size, size_t& got) {
    got = 0;
    auto* p = static_cast<unsigned char*>(data);
    while (got < size) {
        const ssize_t n = ::read(fd_of(f), p + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        got += size_t(n);
    }
    return 0;
}

int write_all(const file& f, const void* data, size_t size) { return write_all_to(f.handle(), data, size); }

int read_at(const file& f, uint64_t offset, void* data, size_t size, size_t& got) {
    got = 0;
    auto* p = static_cast<unsigned char*>(data);
    while (got < size) {
        const ssize_t n = ::pread(fd_of(f), p + got, size - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        got += size_t(n);
    }
    return 0;
}

int write_at(const file& f, uint64_t offset, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_of(f), p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        p += n;
        offset += uint64_t(n);
        size -= size_t(n);
    }
    return 0;
}

int write_all_to(intptr_t handle, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(int(handle), p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        p += n;
        size -= size_t(n);
    }
    return 0;
}

int truncate_file(const file& f, uint64_t size) {
    for (;;) {
        if (::ftruncate(fd_of(f), off_t(size)) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

int sync_file(const file& f) {
    for (;;) {
        if (::fsync(fd_of(f)) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

int set_mode(const file& f, unsigned mode) { return ::fchmod(fd_of(f), mode_t(mode & 07777)) == 0 ? 0 : errno; }

int rename_file(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int rename_to_free_name(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // A second name that only a free one takes, then the first one gone.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // A file system without hard links: nothing here makes sure, and a
    // look before a rename would not.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return error_no_free_name;
    return errno;
}

int create_new_file(const std::string& path, unsigned mode, file& out) {
    out = file();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode & 0777));
    if (fd < 0) return errno;
    out = file{intptr_t(fd)};
    return 0;
}

int remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

void sync_folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace platform
