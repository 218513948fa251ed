// The system's half of the test helpers (test_files_posix.cpp,
// test_files_windows.cpp), for the shared half in test_files.cpp.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace test_files {

// A path of the program's own (UTF-8) as std::filesystem takes it.
std::filesystem::path native(const std::string& path);
// A new, empty folder for a test, named after tag; its path.
std::string make_scratch(std::string_view tag);

}  // namespace test_files
