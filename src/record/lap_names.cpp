#include "record/lap_names.h"

#include "dos/cp437.h"
#include "dos/name_rules.h"
#include "dos/path_split.h"
#include "record/option_names.h"

namespace {

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// An extension whose letters are all lower case (and has at least one):
// the files made from such a lap follow its case.
bool lower_case_extension(std::string_view ext) {
    bool letter = false;
    for (const char c : ext) {
        if (is_upper(c)) return false;
        letter = letter || is_lower(c);
    }
    return letter;
}

int16_t circuit_of(const std::string& name) {
    if (name.empty()) return 0;
    int c = static_cast<unsigned char>(name.back());
    if (is_lower(char(c))) c -= 'a' - 'A';
    const int index = c - 64;
    return int16_t(index >= 0 && index <= circuit_last ? index : 0);
}

std::optional<cp437_text> lap_time_of(std::string_view file) {
    // The lap's own name, without its folders: the game's folder is named
    // GP2 too, and a folder's digits are no part of the time. Its first
    // "GP2", in any case, is skipped.
    size_t scan = 0;
    for (size_t i = 0; i + 2 < file.size(); ++i)
        if ((file[i] == 'G' || file[i] == 'g') && (file[i + 1] == 'P' || file[i + 1] == 'p') && file[i + 2] == '2') {
            scan = i + 3;
            break;
        }
    if (scan == file.size()) return std::nullopt;

    // 15 characters: the first 13 digits with ':' and '.'; further digits
    // are dropped.
    constexpr size_t room = 15;
    std::string out;
    for (; scan < file.size(); ++scan) {
        const char c = file[scan];
        if (c >= '0' && c <= '9' && out.size() < room) out += c;
        if (out.size() == 1) out += ':';
        if (out.size() == 4) out += '.';
    }
    return cp437_text(out);
}

// Where the next-to-last character of name starts, as a cursor steps over
// it; npos when it has fewer than two.
size_t next_to_last_char(const std::string& name) {
    size_t before = std::string::npos, last = std::string::npos;
    for (size_t i = 0; i < name.size(); i += name_char_length(name, i)) {
        before = last;
        last = i;
    }
    return before;
}

}  // namespace

lap_names names_of_lap(const system_path& hotlap, const system_path& setup, bool drives) {
    lap_names n;
    const std::string& path = hotlap.str();
    const path_parts parts = split_path(path, drives);
    const bool lower = lower_case_extension(parts.ext);

    n.circuit = circuit_of(path);
    n.lap_time = lap_time_of(parts.file());

    std::string heading(parts.file());
    for (char& c : heading)
        if (is_lower(c)) c = char(c - 'a' + 'A');
    n.heading = shown_name(system_path(heading));

    n.hotlap_entry = system_path(std::string(parts.file()));
    // A base name may hold a dot of its own: the extension goes behind it.
    if (!parts.base.empty()) n.archive = system_path(std::string(parts.base) + (lower ? ".zip" : ".ZIP"));

    n.refusal = lap_name_refusal(path, drives);
    if (!n.refusal.empty()) return n;

    std::string pitcard = path;
    const size_t at = next_to_last_char(pitcard);
    pitcard.replace(at, name_char_length(pitcard, at), lower ? "t" : "T");
    n.pitcard = system_path(pitcard);
    n.pitcard_entry = system_path(std::string(split_path(pitcard, drives).file()));
    if (n.pitcard == hotlap)
        n.refusal = "the same name as the hotlap";
    else if (n.pitcard == setup)
        n.refusal = "the same name as the setup file";
    return n;
}
