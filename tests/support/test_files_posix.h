// The test helpers for POSIX systems only: what stands at a name, links,
// permission bits and FIFOs (test_files_posix.cpp).
#pragma once
#include <string>

namespace test_files {

// What stands at a name, without following a link or opening a pipe: its
// kind ("nothing", "link", "folder", "other"), or "file: " and a regular
// file's bytes.
std::string snapshot(const std::string& path);
// Where a symbolic link points; empty when path is no link.
std::string link_text(const std::string& path);
// The st_mode of what stands at path, a link itself not followed; 0 when
// nothing stands there.
unsigned mode_of(const std::string& path);
// Sets the permission bits of what stands at path (links followed): 0, or
// -1 with errno set.
int set_mode(const std::string& path, unsigned mode);
// A FIFO at path with the permission bits mode: 0, or -1 with errno set.
int make_fifo(const std::string& path, unsigned mode);

}  // namespace test_files
