// Paths taken apart on Windows: '\\' or '/' between folders, a drive's
// letter and colon before them.
#include "platform/paths.h"

namespace platform {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Counts from one past the index, so the unsigned counter stops at 0 without wrapping; npos when
// there is none.
size_t last_separator(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1])) return i - 1;
    return std::string::npos;
}

}  // namespace

std::string folder_of(const std::string& path) {
    const size_t slash = last_separator(path);
    if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    // A root keeps its separator: "C:/a" gives "C:/", since "C:" alone would mean the drive's
    // current folder.
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = last_separator(path);
    // "C:a.txt" has no separator, yet its name is "a.txt".
    if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
    return path.substr(slash + 1);
}

std::string path_in(const std::string& folder, const std::string& name) {
    // Nothing goes between "C:" and "a": "C:/a" would move it to the root.
    if (!folder.empty() && !is_separator(folder.back()) && folder.back() != ':') return folder + '/' + name;
    return folder + name;
}

}  // namespace platform
