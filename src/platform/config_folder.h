// Where the user's settings live (config_folder.cpp in posix/ and win/).
#pragma once
#include <string>

namespace platform {

// The folder that holds the user's per-program settings folders:
// $XDG_CONFIG_HOME, or ~/.config in the home folder ($HOME, or the user's
// entry in the system's user database when that is unset, empty or not an
// absolute path) when $XDG_CONFIG_HOME is unset, empty or not an absolute
// path; made free of ".", ".." and doubled separators, each ".." meaning
// what it means to the system (on POSIX the folder above where the parts
// before it lead, links followed; on Windows, whose paths lose their ".."
// parts by name before any link is met, plain_path); empty when neither
// names a folder. On Windows %APPDATA%.
std::string user_config_folder();

}  // namespace platform
