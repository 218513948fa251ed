// The test helpers that are the same on every system; the system's own are
// in test_files_posix.cpp and test_files_windows.cpp, picked by name.
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "support/test_files_system.h"

namespace test_files {

namespace fs = std::filesystem;

namespace {

// Makes the folders above a file, so "a/b/c.txt" gets a and a/b, while a bare name has an empty
// parent and needs none. The error code is dropped here: if a folder could not be made,
// write_file's open fails and reports it.
void make_parents(const std::string& path) {
    fs::path parent = native(path).parent_path();
    std::error_code ec;
    if (!parent.empty()) fs::create_directories(parent, ec);
}

}  // namespace

scratch_folder::scratch_folder(std::string_view tag) : path(make_scratch(tag)) {}

scratch_folder::~scratch_folder() { remove_tree(path); }

std::string scratch_folder::at(std::string_view name) const { return path + "/" + std::string(name); }

std::string scratch_folder::file(std::string_view name, std::string_view contents) const {
    // A name such as "sub/x.txt" works, since write_file makes sub first. The path comes back even
    // when the write failed.
    std::string p = at(name);
    write_file(p, contents);
    return p;
}

std::string read_file(const std::string& path) {
    std::ifstream in(native(path), std::ios::binary);
    // A stream that did not open yields no characters, so a missing file and an empty one read
    // alike.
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
    // Closing flushes the buffered bytes, so the check below also catches a write that fails only
    // then. ADD_FAILURE marks the test failed but lets it run on.
    out.close();
    if (!out) ADD_FAILURE() << "could not write " << path;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The explicit size keeps zero bytes in the data from ending it early.
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace test_files
