// The test helpers on POSIX systems.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "support/test_files.h"
#include "support/test_files_posix.h"
#include "support/test_files_system.h"

namespace test_files {

namespace fs = std::filesystem;

// Paths are the system's own strings here.
fs::path native(const std::string& path) { return fs::path(path); }

std::string make_scratch(std::string_view tag) {
    std::error_code ec;
    std::string base = fs::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    std::string tmpl = base + "/" + std::string(tag) + "-XXXXXX";
    // mkdtemp replaces the six X's inside tmpl's own buffer and creates the folder, so tmpl holds
    // the real path when it is returned. With the base /tmp, the tag "laps" goes in as
    // /tmp/laps-XXXXXX.
    if (!mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
    return tmpl;
}

current_folder::current_folder(const std::string& path) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) throw std::system_error(errno, std::generic_category(), "getcwd");
    // Saved before the move. If chdir then fails, the constructor throws, the destructor does not
    // run, and the working directory is still the old one.
    previous_ = cwd;
    if (chdir(path.c_str()) != 0) throw std::system_error(errno, std::generic_category(), "chdir " + path);
}

current_folder::~current_folder() {
    // A destructor must not throw, so a failed return is reported as a test failure instead.
    if (chdir(previous_.c_str()) != 0) ADD_FAILURE() << "could not go back to " << previous_;
}

void remove_tree(const std::string& path) {
    struct stat st;
    // lstat sees a link itself, so a link to a folder is removed as a link and the folder it
    // points to keeps its files.
    if (path.empty() || lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        // The owner's rights first: a folder a test made read-only or
        // unreadable can then be listed and emptied.
        chmod(path.c_str(), 0700);
        // folder_names has read the whole list and closed the folder before the first removal, so
        // nothing is deleted under a running readdir and no handle stays open through the
        // recursion.
        for (const std::string& name : folder_names(path)) remove_tree(path + "/" + name);
    }
    // Comes after the children because remove takes a folder only once it is empty.
    std::remove(path.c_str());
}

int hard_link(const std::string& existing, const std::string& new_name) {
    return link(existing.c_str(), new_name.c_str());
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> folder_names(const std::string& path) {
    std::vector<std::string> out;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order; sorting by bytes lets tests compare lists directly. A folder that
    // cannot be opened gives an empty list, like an empty one.
    std::sort(out.begin(), out.end());
    return out;
}

std::string snapshot(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISDIR(st.st_mode)) return "folder";
    // Has to come before read_file, since opening a FIFO for reading can block until a writer
    // appears.
    if (!S_ISREG(st.st_mode)) return "other";
    return "file: " + read_file(path);
}

std::string link_text(const std::string& path) {
    char buf[512];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    // readlink writes no terminating zero, so the string is built from the returned length.
    return n < 0 ? std::string() : std::string(buf, size_t(n));
}

unsigned mode_of(const std::string& path) {
    struct stat st;
    // The file type bits are included: a regular file with rights 0644 gives 0100644, so mask with
    // 0777 to compare rights alone.
    return lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode) : 0;
}

int set_mode(const std::string& path, unsigned mode) { return chmod(path.c_str(), mode_t(mode)); }

// Unlike chmod, mkfifo clears the umask's bits from mode: under umask 022, 0666 becomes 0644 while
// 0600 stays as it is.
int make_fifo(const std::string& path, unsigned mode) { return mkfifo(path.c_str(), mode_t(mode)); }

}  // namespace test_files
