// The test helpers on Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "support/test_files.h"
#include "support/test_files_system.h"

namespace test_files {

namespace fs = std::filesystem;

namespace {

std::string utf8_of(const fs::path& p) {
    // The generic form uses forward slashes, so C:\Temp\x comes back as C:/Temp/x and callers can
    // append "/" and a name as on POSIX.
    const std::u8string s = p.generic_u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

}  // namespace

// Paths are UTF-8 inside the program; std::filesystem speaks UTF-16 here.
fs::path native(const std::string& utf8) {
    // The char8_t type is what makes fs::path decode the bytes as UTF-8; a plain char string would
    // be read in the system's narrow encoding.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string make_scratch(std::string_view tag) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) throw std::system_error(ec, "temporary folder");
    for (unsigned n = 0; n < 1000; ++n) {
        const fs::path p =
            base / (std::string(tag) + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n));
        // create_directory returns false for a folder that already exists, so a name left by an
        // earlier run is passed over: for tag "laps" in process 420, laps-420-0 is tried first,
        // then laps-420-1. The process id keeps test programs running side by side apart.
        if (fs::create_directory(p, ec)) return utf8_of(p);
    }
    throw std::system_error(ec, "no scratch folder");
}

current_folder::current_folder(const std::string& path) {
    std::error_code ec;
    previous_ = utf8_of(fs::current_path(ec));
    fs::current_path(native(path), ec);
    if (ec) throw std::system_error(ec, "chdir " + path);
}

current_folder::~current_folder() {
    std::error_code ec;
    fs::current_path(native(previous_), ec);
    if (ec) ADD_FAILURE() << "could not go back to " << previous_;
}

void remove_tree(const std::string& path) {
    if (path.empty()) return;
    // Read-only files first made writable, so that they can go.
    std::error_code ec;
    // Stepping with increment(ec) rather than ++ keeps errors from throwing; the walk ends at the
    // first one. Links to folders are not entered by default.
    for (auto it = fs::recursive_directory_iterator(native(path), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    // The walk yields only what lies below path, so path itself, which may also be a single file,
    // needs its own call.
    SetFileAttributesW(native(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(native(path), ec);
}

int hard_link(const std::string& existing, const std::string& new_name) {
    // CreateHardLinkW takes the new name first, the reverse of this function, and returns nonzero
    // on success; the result is turned into the 0 or -1 that link gives on POSIX.
    return CreateHardLinkW(native(new_name).c_str(), native(existing).c_str(), nullptr) ? 0 : -1;
}

bool exists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link exists here too. An error counts as
    // absent.
    return fs::symlink_status(native(path), ec).type() != fs::file_type::not_found && !ec;
}

std::vector<std::string> folder_names(const std::string& path) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(native(path), ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        out.push_back(utf8_of(it->path().filename()));
    // Byte order of the UTF-8 names, the same order as the POSIX helper gives.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace test_files
