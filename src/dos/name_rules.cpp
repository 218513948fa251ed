#include "dos/name_rules.h"

#include "dos/path_split.h"

namespace {

bool is_quote(char c) { return c == '"' || c == '\''; }

// Where the last component of path begins: behind its last separator, or
// behind a drive.
size_t file_name_start(std::string_view path, bool drives) {
    size_t start = 0;
    if (drives && path.size() >= 2 && path[1] == ':') start = 2;
    for (size_t i = start; i < path.size(); ++i)
        if (is_path_separator(path[i])) start = i + 1;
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
    // However the name came (a settings file of an older run, say), a
    // control byte would go raw into the Pitcard's heading and the ZIP.
    for (const char c : hotlap)
        if (is_control_byte(static_cast<unsigned char>(c))) return "the hotlap's name holds a control character";
    const std::string_view file = hotlap.substr(file_name_start(hotlap, drives));
    if (file.find_first_of("*?") != std::string_view::npos) return "the hotlap's name is a pattern, not one file";
    if (file.size() < 2) return "the hotlap's file name is too short to name a Pitcard beside it";
    return {};
}
