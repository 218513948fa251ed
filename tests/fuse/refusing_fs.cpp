// A file system for the tests: the files of a backing folder, passed
// through, with some of the system's calls refused as some real file
// systems refuse them, so that the program's turns and its first archive
// can be tried where those calls fail.
//
//   refusing_fs BACKING MOUNTPOINT [--no-flock] [--no-link] [-f -s ...]
//
// --no-flock: every flock fails with ENOLCK (a network file system without
//             its lock service);
// --no-link:  link fails with EPERM and a rename that asks for a free name
//             (RENAME_NOREPLACE) with EINVAL (FAT, some network file systems).
// The remaining words go to libfuse (a mount in the foreground, single
// threaded, is what the tests ask for).
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int backing = -1;  // the backing folder, opened once
bool no_flock = false;
bool no_link = false;

// The path below the backing folder for a path of the mount ("/" is ".").
std::string below(const char* path) {
    while (*path == '/') ++path;
    return *path ? std::string(path) : std::string(".");
}

int result(int r) { return r < 0 ? -errno : r; }

int do_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (fi) return result(fstat(int(fi->fh), st));
    return result(fstatat(backing, below(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int do_readlink(const char* path, char* buf, size_t size) {
    const ssize_t n = readlinkat(backing, below(path).c_str(), buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = 0;
    return 0;
}

int do_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    const int fd = openat(backing, below(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return -errno;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return -errno;
    }
    while (const dirent* e = readdir(dir)) fill(buf, e->d_name, nullptr, 0, fuse_fill_dir_flags(0));
    closedir(dir);
    return 0;
}

int do_mkdir(const char* path, mode_t mode) { return result(mkdirat(backing, below(path).c_str(), mode)); }
int do_unlink(const char* path) { return result(unlinkat(backing, below(path).c_str(), 0)); }
int do_rmdir(const char* path) { return result(unlinkat(backing, below(path).c_str(), AT_REMOVEDIR)); }
int do_symlink(const char* to, const char* path) { return result(symlinkat(to, backing, below(path).c_str())); }

int do_rename(const char* from, const char* to, unsigned int flags) {
    if (no_link && flags != 0) return -EINVAL;
    return result(renameat2(backing, below(from).c_str(), backing, below(to).c_str(), flags));
}

int do_link(const char* from, const char* to) {
    if (no_link) return -EPERM;
    return result(linkat(backing, below(from).c_str(), backing, below(to).c_str(), 0));
}

int do_chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    if (fi) return result(fchmod(int(fi->fh), mode));
    return result(fchmodat(backing, below(path).c_str(), mode, 0));
}

int do_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    if (fi) return result(fchown(int(fi->fh), uid, gid));
    return result(fchownat(backing, below(path).c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int do_truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (fi) return result(ftruncate(int(fi->fh), size));
    const int fd = openat(backing, below(path).c_str(), O_WRONLY);
    if (fd < 0) return -errno;
    const int r = result(ftruncate(fd, size));
    close(fd);
    return r;
}

int do_utimens(const char* path, const timespec tv[2], fuse_file_info* fi) {
    if (fi) return result(futimens(int(fi->fh), tv));
    return result(utimensat(backing, below(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int do_open(const char* path, fuse_file_info* fi) {
    const int fd = openat(backing, below(path).c_str(), fi->flags & ~O_NOFOLLOW);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int do_create(const char* path, mode_t mode, fuse_file_info* fi) {
    const int fd = openat(backing, below(path).c_str(), fi->flags | O_CREAT, mode);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int do_read(const char*, char* buf, size_t size, off_t at, fuse_file_info* fi) {
    return result(int(pread(int(fi->fh), buf, size, at)));
}

int do_write(const char*, const char* buf, size_t size, off_t at, fuse_file_info* fi) {
    return result(int(pwrite(int(fi->fh), buf, size, at)));
}

int do_statfs(const char*, struct statvfs* st) { return result(fstatvfs(backing, st)); }

int do_release(const char*, fuse_file_info* fi) {
    close(int(fi->fh));
    return 0;
}

int do_fsync(const char*, int, fuse_file_info* fi) { return result(fsync(int(fi->fh))); }

int do_flock(const char*, fuse_file_info* fi, int op) {
    if (no_flock) return -ENOLCK;
    return result(flock(int(fi->fh), op));
}

int do_access(const char* path, int mask) { return result(faccessat(backing, below(path).c_str(), mask, 0)); }

void* do_init(fuse_conn_info*, fuse_config* cfg) {
    // The backing folder's own inode numbers, so that two names of one
    // file are one file here too; nothing cached, so that every run sees
    // what the others did at once.
    cfg->use_ino = 1;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->direct_io = 1;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: refusing_fs BACKING MOUNTPOINT [--no-flock] [--no-link] [fuse options]\n");
        return 2;
    }
    backing = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backing < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<char*> args{argv[0], argv[2]};
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-flock") == 0)
            no_flock = true;
        else if (std::strcmp(argv[i], "--no-link") == 0)
            no_link = true;
        else
            args.push_back(argv[i]);
    }
    fuse_operations ops{};
    ops.getattr = do_getattr;
    ops.readlink = do_readlink;
    ops.mkdir = do_mkdir;
    ops.unlink = do_unlink;
    ops.rmdir = do_rmdir;
    ops.symlink = do_symlink;
    ops.rename = do_rename;
    ops.link = do_link;
    ops.chmod = do_chmod;
    ops.chown = do_chown;
    ops.truncate = do_truncate;
    ops.open = do_open;
    ops.read = do_read;
    ops.write = do_write;
    ops.statfs = do_statfs;
    ops.release = do_release;
    ops.fsync = do_fsync;
    ops.readdir = do_readdir;
    ops.access = do_access;
    ops.create = do_create;
    ops.utimens = do_utimens;
    ops.flock = do_flock;
    ops.init = do_init;
    args.push_back(nullptr);
    return fuse_main(int(args.size()) - 1, args.data(), &ops, nullptr);
}
