// Paths taken apart and written plainly, by the rules of the system the
// program runs on (paths.cpp in posix/ and win/, files_common.cpp for
// plain_path).
#pragma once
#include <string>

namespace platform {

// The folder that holds path ("." for a bare name; on Windows a drive's
// root keeps its separator, "E:/", and "E:name" is in "E:"), and the name
// in it.
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);
// The path of name inside folder (as folder_of gives it).
std::string path_in(const std::string& folder, const std::string& name);

// An absolute path written plainly: no "." part, no doubled separator, no
// trailing one, and each ".." taken off with the part before it (never
// above the root, a drive or a network share's name), so that making the
// folders of "/a/x/../y" makes "/a/y" and no "/a/x". Separators come out
// as '/'. A path that is not absolute is given back as it is.
std::string plain_path(const std::string& path);

}  // namespace platform
