// The POSIX program path's fallback, beside own_program_path
// (platform/command_line.h), which uses it when the system keeps no record
// of the running file.
#pragma once
#include <string>

namespace platform {

// argv0 as a shell found it (a name with a slash from the current folder, a
// bare name along PATH) made absolute and free of links; empty when it
// leads to no program.
std::string program_path_from_argv0(const char* argv0);

}  // namespace platform
