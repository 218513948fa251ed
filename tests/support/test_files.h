// Files and folders for the unit tests: a scratch folder that goes away
// with all it holds, a guard that makes a folder current for a while, and
// whole-file reads and writes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test_files {

// A fresh folder (mode 0700) under the system's temporary folder, named
// after tag, removed at the end of the object's life with everything in it,
// parts a test made read-only or unreadable included. Throws when no folder
// can be made.
class scratch_folder {
public:
    explicit scratch_folder(std::string_view tag = "pitcard");
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    // The folder's path, without a trailing slash.
    const std::string path;

    // The path of name inside the folder.
    std::string at(std::string_view name) const;
    // A file inside the folder holding contents, its parent folders made as
    // needed; gives its path.
    std::string file(std::string_view name, std::string_view contents = "x") const;
};

// Makes a folder the current one for the object's life, then goes back to
// the one that was current before. Throws when the folder cannot be made
// current; failing to go back is a test failure.
class current_folder {
public:
    explicit current_folder(const std::string& path);
    ~current_folder();
    current_folder(const current_folder&) = delete;
    current_folder& operator=(const current_folder&) = delete;

private:
    std::string previous_;
};

// Removes path and everything below it, whatever the modes; links are
// removed, never followed.
void remove_tree(const std::string& path);

// A file's whole contents; empty when it cannot be read.
std::string read_file(const std::string& path);
std::vector<uint8_t> read_bytes(const std::string& path);

// Replaces a file's contents, making its parent folders first; a failure
// to write is a test failure.
void write_file(const std::string& path, std::string_view bytes);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// Whether anything, a dangling link too, stands at path.
bool exists(const std::string& path);

// The names in a folder but "." and "..", sorted.
std::vector<std::string> folder_names(const std::string& path);

// A second name for an existing file (a hard link), on either system: 0, or
// -1 when it cannot be made.
int hard_link(const std::string& existing, const std::string& new_name);

}  // namespace test_files
