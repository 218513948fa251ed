#include "dos/name_rules.h"

#include "dos/cp437.h"
#include "dos/path_split.h"

namespace {

bool is_quote(char c) { return c == '"' || c == '\''; }

// The number of characters in a name, as a cursor steps over them.
size_t char_count(std::string_view name) {
    const std::string s(name);
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += name_char_length(s, i)) ++n;
    return n;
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
    const std::string_view file = split_path(hotlap, drives).file();
    if (file.find_first_of("*?") != std::string_view::npos) return "the hotlap's name is a pattern, not one file";
    if (hotlap.empty()) return "no hotlap was named";
    if (char_count(file) < 2) return "the hotlap's file name is too short to name a Pitcard beside it";
    return {};
}
