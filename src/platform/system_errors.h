// The system's own words for its errors, inside the platform: error_text
// gives them for every error that is not one of the program's own codes.
// posix/files.cpp and win/wide.cpp.
#pragma once
#include <string>

namespace platform {

std::string system_error_text(int error);

}  // namespace platform
