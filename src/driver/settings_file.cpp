#include "driver/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "record/file_names.h"

std::string own_executable_path(const char* argv0) {
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) break;
        if (size_t(n) < buf.size()) return std::string(buf.data(), size_t(n));
        buf.resize(buf.size() * 2);
    }
    return argv0 ? argv0 : "pitcard";
}

std::string settings_path_for(const std::string& program_path) {
    std::vector<char> buf(program_path.begin(), program_path.end());
    buf.resize(buf.size() + 8, 0);
    set_extension(buf.data(), buf.size(), nullptr, ".CFG");
    return buf.data();
}

bool load_settings(const std::string& path, form_record& form) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    uint8_t image[FORM_REC_SIZE];
    size_t got = 0;
    while (got < sizeof image) {
        ssize_t n = read(fd, image + got, sizeof image - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    form_from_bytes(form, image, got);
    return true;
}

namespace {

bool write_all(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The image, with the old file's permissions, written whole and on disk.
bool write_image(int fd, mode_t mode, const uint8_t* image) {
    return fchmod(fd, mode) == 0 && write_all(fd, image, FORM_REC_SIZE) && fsync(fd) == 0;
}

// Puts the folder's new entry on disk too.
void sync_folder(const std::string& path) {
    int dir = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

// Gives the unnamed file open as fd a fresh name beside path (left in
// name). False when it cannot be named.
bool link_unnamed(int fd, const std::string& path, std::vector<char>& name) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = path + "." + std::to_string(getpid()) + "." + std::to_string(attempt);
        if (linkat(AT_FDCWD, self, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name.assign(candidate.begin(), candidate.end());
            name.push_back(0);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

bool save_settings(const std::string& path, const form_record& form) {
    mode_t mode = 0666;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        // A file without write permission was made read-only on purpose.
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) return false;
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    uint8_t image[FORM_REC_SIZE];
    form_to_bytes(form, image);

    // The new image goes first into a file of the folder that has no name
    // yet and gets one only when it is complete and on disk, so a save
    // killed part way leaves no stray file beside the settings. Where the
    // file system cannot do that, a named temporary file does the same job.
    std::vector<char> name;
    int fd = open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const bool written = write_image(fd, mode, image);
        // Named and renamed at once: the name exists for two system calls.
        const bool named = written && link_unnamed(fd, path, name);
        const bool ok = named && rename(name.data(), path.c_str()) == 0;
        close(fd);
        if (ok) {
            sync_folder(path);
            return true;
        }
        if (named) unlink(name.data());
        if (!written) return false;  // the disk said no: the old file stays
        name.clear();
    }
    std::string temp = path + ".XXXXXX";
    name.assign(temp.begin(), temp.end());
    name.push_back(0);
    fd = mkstemp(name.data());
    if (fd < 0) return false;
    bool ok = write_image(fd, mode, image);
    if (close(fd) != 0) ok = false;
    if (ok && rename(name.data(), path.c_str()) == 0) {
        sync_folder(path);
        return true;
    }
    unlink(name.data());
    return false;
}
