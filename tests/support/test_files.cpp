/*
 * Gives tests scratch folders, a temporary change of working directory and small file operations,
 * with a Windows and a POSIX form behind shared names. Paths are plain strings; native() turns
 * them into what the file streams take on each system. scratch_folder makes its folder on
 * construction and removes the whole tree on destruction, and current_folder goes back in the same
 * way, so one declared after the scratch folder it enters leaves before the tree goes. Failed
 * setup throws, while a failed write or return is reported as a test failure.
 */
#include "support/test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace test_files {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Paths are UTF-8 inside the program; std::filesystem speaks UTF-16 here.
fs::path native(const std::string& utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// The generic form has forward slashes on Windows too, so it joins cleanly with the "/" that at()
// adds.
std::string utf8_of(const fs::path& p) {
    const std::u8string s = p.generic_u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::string make_scratch(std::string_view tag) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) throw std::system_error(ec, "temporary folder");
    // The process id keeps test programs running side by side apart; the counter steps past
    // folders that already exist.
    for (unsigned n = 0; n < 1000; ++n) {
        const fs::path p = base / (std::string(tag) + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n));
        // create_directory answers false without an error for a folder already there, so the one
        // returned was made by this very call.
        if (fs::create_directory(p, ec)) return utf8_of(p);
    }
    throw std::system_error(ec, "no scratch folder");
}
#else
std::string make_scratch(std::string_view tag) {
    std::error_code ec;
    std::string base = fs::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    std::string tmpl = base + "/" + std::string(tag) + "-XXXXXX";
    // mkdtemp overwrites the six X in tmpl itself, so afterwards tmpl holds the real folder's
    // name.
    if (!mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
    return tmpl;
}

#endif

void make_parents(const std::string& path) {
#ifdef _WIN32
    fs::path parent = native(path).parent_path();
#else
    fs::path parent = fs::path(path).parent_path();
#endif
    std::error_code ec;
    // The error is dropped here: if the parents are missing, the write that follows fails and
    // reports it. A bare file name has an empty parent and needs no folder.
    if (!parent.empty()) fs::create_directories(parent, ec);
}

}  // namespace

scratch_folder::scratch_folder(std::string_view tag) : path(make_scratch(tag)) {}

scratch_folder::~scratch_folder() { remove_tree(path); }

std::string scratch_folder::at(std::string_view name) const { return path + "/" + std::string(name); }

std::string scratch_folder::file(std::string_view name, std::string_view contents) const {
    std::string p = at(name);
    write_file(p, contents);
    return p;
}

#ifdef _WIN32
current_folder::current_folder(const std::string& path) {
    std::error_code ec;
    previous_ = utf8_of(fs::current_path(ec));
    fs::current_path(native(path), ec);
    if (ec) throw std::system_error(ec, "chdir " + path);
}

current_folder::~current_folder() {
    std::error_code ec;
    fs::current_path(native(previous_), ec);
    // Reported, not thrown: an exception leaving a destructor would end the whole test program.
    if (ec) ADD_FAILURE() << "could not go back to " << previous_;
}

void remove_tree(const std::string& path) {
    if (path.empty()) return;
    // Read-only files first made writable, so that they can go.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(native(path), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    // The iterator visits what lies inside the folder but not the folder itself, so its own
    // attributes are cleared apart.
    SetFileAttributesW(native(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(native(path), ec);
}
#else
current_folder::current_folder(const std::string& path) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) throw std::system_error(errno, std::generic_category(), "getcwd");
    previous_ = cwd;
    if (chdir(path.c_str()) != 0) throw std::system_error(errno, std::generic_category(), "chdir " + path);
}

current_folder::~current_folder() {
    if (chdir(previous_.c_str()) != 0) ADD_FAILURE() << "could not go back to " << previous_;
}

void remove_tree(const std::string& path) {
    struct stat st;
    // lstat looks at a link itself, so a link to a folder is removed as a link and the folder it
    // points to keeps its contents.
    if (path.empty() || lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        // The owner's rights first: a folder a test made read-only or
        // unreadable can then be listed and emptied.
        chmod(path.c_str(), 0700);
        // folder_names returns the finished list with the directory closed again, so removing
        // entries cannot disturb the listing.
        for (const std::string& name : folder_names(path)) remove_tree(path + "/" + name);
    }
    // On POSIX this removes files and empty folders alike, which is why the contents have to go
    // first.
    std::remove(path.c_str());
}

#endif

#ifndef _WIN32
// Paths are the system's own strings here.
const std::string& native(const std::string& path) { return path; }
#endif

std::string read_file(const std::string& path) {
    // Binary mode keeps Windows from turning CR LF into LF, so tests compare the exact bytes. A
    // missing file reads as empty.
    std::ifstream in(native(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(native(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, std::string_view bytes) {
    make_parents(path);
    std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so an error that shows only then, such as a full disk, is still
    // caught by the check below.
    out.close();
    if (!out) ADD_FAILURE() << "could not write " << path;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

#ifdef _WIN32
int hard_link(const std::string& existing, const std::string& new_name) {
    // The Windows call takes the new name first, the reverse of link(); the result is mapped to
    // link()'s 0 and -1.
    return CreateHardLinkW(native(new_name).c_str(), native(existing).c_str(), nullptr) ? 0 : -1;
}

bool exists(const std::string& path) {
    std::error_code ec;
    // The link's own status is asked for, so a link whose target is gone still exists.
    return fs::symlink_status(native(path), ec).type() != fs::file_type::not_found && !ec;
}

std::vector<std::string> folder_names(const std::string& path) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(native(path), ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        out.push_back(utf8_of(it->path().filename()));
    std::sort(out.begin(), out.end());
    return out;
}
#else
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
        // "." and ".." must be left out, or remove_tree would call itself on the same folder and
        // on its parent without end.
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
        closedir(d);
    }
    // The system lists entries in no fixed order; sorting lets tests compare against a written
    // list.
    std::sort(out.begin(), out.end());
    return out;
}

// Describes what stands at a path in one comparable string. The "file: " prefix keeps a file
// holding the word "link" distinct from a real link, and only regular files are opened, since
// opening a FIFO to read would wait for a writer.
std::string snapshot(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISDIR(st.st_mode)) return "folder";
    if (!S_ISREG(st.st_mode)) return "other";
    return "file: " + read_file(path);
}

std::string link_text(const std::string& path) {
    char buf[512];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    // readlink writes no terminator, so the length has to come from n.
    return n < 0 ? std::string() : std::string(buf, size_t(n));
}

// The result holds the file type bits as well as the permissions: a plain file with 0644 gives
// 0100644. 0 means the path could not be looked up.
unsigned mode_of(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode) : 0;
}

// chmod follows a link to its target, whereas mode_of reports on the link itself.
int set_mode(const std::string& path, unsigned mode) { return chmod(path.c_str(), mode_t(mode)); }

// The umask is taken off the mode: 0666 under umask 022 makes a FIFO with 0644. set_mode is not
// affected by it.
int make_fifo(const std::string& path, unsigned mode) { return mkfifo(path.c_str(), mode_t(mode)); }
#endif

}  // namespace test_files
