#include "record/file_names.h"

#include <cstring>
#include <vector>

#include "dos/path_split.h"

char* set_extension(char* path, size_t path_size, const char* required_ext, const char* new_ext) {
    if (!path || path_size == 0) return nullptr;
    size_t len = strnlen(path, path_size);
    if (len == path_size) return nullptr;  // not a terminated text
    for (size_t i = 0; i < len; ++i)
        if (path[i] == '\\') path[i] = '/';

    char* dot = std::strrchr(path, '.');
    size_t ext_start;
    if (dot && !std::strchr(dot, '/')) {
        ext_start = size_t(dot - path) + 1;
    } else {
        if (len + 2 > path_size) return nullptr;
        path[len++] = '.';
        path[len] = 0;
        ext_start = len;
    }
    if (required_ext && std::strcmp(path + ext_start, required_ext) != 0) return nullptr;

    while (*new_ext == '.') ++new_ext;
    size_t n = strnlen(new_ext, 3);
    if (ext_start + n + 1 > path_size) return nullptr;
    std::memcpy(path + ext_start, new_ext, n);
    path[ext_start + n] = 0;
    return path;
}

hotlap_name_parts hotlap_name(const char* hotlap_file) {
    if (!hotlap_file) hotlap_file = "";
    // Buffers the size of the whole path hold every part uncut.
    const size_t size = std::strlen(hotlap_file) + 1;
    std::vector<char> base(size), ext(size);
    fnsplit_n(hotlap_file, nullptr, 0, nullptr, 0, base.data(), size, ext.data(), size);
    hotlap_name_parts parts{base.data(), ext.data()};
    if (parts.base.size() <= fn_max_file - 1 && parts.ext.size() > fn_max_ext - 1) parts.ext.resize(fn_max_ext - 1);
    return parts;
}

namespace {

bool is_quote(char c) { return c == '"' || c == '\''; }
bool is_separator(char c) { return c == '/' || c == '\\'; }

// Where the last component of path begins: behind its last separator, or
// behind a drive.
size_t file_name_start(std::string_view path, bool drives) {
    size_t start = 0;
    if (drives && path.size() >= 2 && path[1] == ':') start = 2;
    for (size_t i = start; i < path.size(); ++i)
        if (is_separator(path[i])) start = i + 1;
    return start;
}

void trim_dots_and_spaces(std::string& name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
}

}  // namespace

std::string settled_file_name(std::string_view text, bool trim_end) {
    std::string name(text);
    // A quoted name may come with a blank after its closing quote; where
    // blanks at the end are dropped anyway, they go before the quotes are
    // looked at.
    if (trim_end) trim_dots_and_spaces(name);
    if (name.size() >= 2 && is_quote(name.front()) && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
    if (trim_end) trim_dots_and_spaces(name);
    return name;
}

std::string lap_name_refusal(std::string_view hotlap, bool drives) {
    const std::string_view file = hotlap.substr(file_name_start(hotlap, drives));
    if (file.find_first_of("*?") != std::string_view::npos) return "the hotlap's name is a pattern, not one file";
    if (file.size() < 2) return "the hotlap's file name is too short to name a Pitcard beside it";
    return {};
}
