// What the program was started as: its own path and the words of its
// command line (program_path.cpp in posix/ and win/).
#pragma once
#include <string>
#include <vector>

namespace platform {

// The program's own path: the system's record of the running file where it
// keeps one (/proc/self/exe on Linux, the module's file name on Windows),
// else argv0 resolved to an absolute path (through PATH when it has no
// folder part). argv0 as given when neither works; "pitcard" when it is
// null.
std::string own_program_path(const char* argv0);

// The command-line words after the program's name, as the system's
// strings: argv as it stands on POSIX; on Windows the wide command line
// (names in any script arrive whole), with no wildcard expanded.
std::vector<std::string> command_words(int argc, char** argv);

}  // namespace platform
