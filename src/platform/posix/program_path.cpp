// The running program's own path on POSIX systems.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "platform/command_line.h"
#include "platform/posix/program_path.h"

namespace platform {

namespace {

// The absolute, link-free path of an existing file, or empty.
std::string real_path(const std::string& path) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return {};
    std::string s(r);
    ::free(r);
    return s;
}

bool is_program(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// argv0 the way a shell found it: a name with a slash from the current
// folder, a bare name along PATH (an empty entry is the current folder).
std::string from_argv0(const std::string& argv0) {
    if (argv0.empty()) return {};
    if (argv0.find('/') != std::string::npos) return real_path(argv0);
    const char* path = ::getenv("PATH");
    if (!path) return {};
    const std::string_view list(path);
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(':', start);
        const std::string_view folder = list.substr(start, end == std::string_view::npos ? end : end - start);
        std::string candidate(folder.empty() ? std::string_view(".") : folder);
        candidate += '/';
        candidate += argv0;
        if (is_program(candidate)) return real_path(candidate);
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

}  // namespace

std::string program_path_from_argv0(const char* argv0) { return argv0 ? from_argv0(argv0) : std::string(); }

std::string own_program_path(const char* argv0) {
#ifdef __linux__
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) break;
        if (size_t(n) < buf.size()) return std::string(buf.data(), size_t(n));
        buf.resize(buf.size() * 2);
    }
#endif
    if (!argv0) return "pitcard";
    const std::string found = program_path_from_argv0(argv0);
    return found.empty() ? std::string(argv0) : found;
}

std::vector<std::string> command_words(int argc, char** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return words;
}

}  // namespace platform
