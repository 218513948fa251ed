#include "dos/dir_search.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dos/cp437.h"
#include "dos/name_rules.h"
#include "dos/path_split.h"
#include "platform/conventions.h"
#include "platform/folder_listing.h"

namespace {

// Letter case as the search ignores it: the ASCII letters, and the
// accented letters that code page 437 held in both cases.
char32_t fold(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    switch (c) {
    case U'\u00E7': return U'\u00C7';  // ç
    case U'\u00FC': return U'\u00DC';  // ü
    case U'\u00E9': return U'\u00C9';  // é
    case U'\u00E4': return U'\u00C4';  // ä
    case U'\u00E5': return U'\u00C5';  // å
    case U'\u00E6': return U'\u00C6';  // æ
    case U'\u00F6': return U'\u00D6';  // ö
    case U'\u00F1': return U'\u00D1';  // ñ
    default: return c;
    }
}

// A text as the characters a pattern matches one by one: each UTF-8
// sequence its folded code point, each byte that starts none a value of
// its own past every code point (so such a byte matches only itself).
void to_chars(const std::string& text, std::vector<char32_t>& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const utf8_char u = decode_utf8_at(text, i);
        if (u.length == 0) {
            out.push_back(0x110000 + static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out.push_back(fold(u.cp));
            i += u.length;
        }
    }
}

// * and ? over characters. On a mismatch the last * takes one more
// character and the rest is tried again; an earlier * never needs to, so
// the work stays within pattern length times name length.
bool match_range(const char32_t* p, size_t pn, const char32_t* s, size_t sn) {
    size_t pi = 0, si = 0;
    size_t star = SIZE_MAX, resume = 0;
    while (si < sn) {
        if (pi < pn && p[pi] == '*') {
            star = pi++;
            resume = si;
        } else if (pi < pn && (p[pi] == '?' || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (star != SIZE_MAX) {
            pi = star + 1;
            si = ++resume;
        } else {
            return false;
        }
    }
    while (pi < pn && p[pi] == '*') ++pi;
    return pi == pn;
}

// What a name on disk is to a search: listed, or left out for a reason
// the search counts.
enum class disk_name { usable, control, wildcard };

// Left out: names with control characters, which would go raw into the
// Pitcard's heading and the archive's entries; and names with * or ?,
// which a field takes for a pattern to look up, or a backslash, which
// every later step reads as a folder separator, so that the name would
// lead to another file (LAPS\GP2MON.HLA to LAPS/GP2MON.HLA). Every other
// name is listed as the system spells it.
disk_name judge(const char* disk) {
    bool wildcard = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(disk); *p; ++p) {
        if (is_control_byte(*p)) return disk_name::control;
        if (*p == '*' || *p == '?' || *p == '\\') wildcard = true;
    }
    return wildcard ? disk_name::wildcard : disk_name::usable;
}

// The pattern's last component with runs of * made one, into out, and its
// folder in the form the system lists. False when the pattern is longer
// than any name could match.
bool split_pattern(const char* pattern, std::string& out, std::string& folder) {
    // Where drives are real, "C:*" searches the current folder of drive C.
    const char* last = split_path(pattern, platform::paths_have_drives).file().data();

    // Half of any pattern is characters a name must supply, so a longer one
    // cannot match a name of ff_name_max bytes.
    out.clear();
    for (const char* p = last; *p; ++p) {
        if (*p == '*' && !out.empty() && out.back() == '*') continue;
        if (out.size() >= 2 * ff_name_max + 2) return false;
        out += *p;
    }

    folder.assign(pattern, size_t(last - pattern));
    for (char& c : folder)
        if (c == '\\') c = '/';
    if (folder.empty()) folder = ".";
    return true;
}

// The search as the folder is read: a name is judged on its text first,
// and only a matching one costs a look at what the entry is.
struct matching_names final : platform::folder_reader {
    std::vector<char32_t> pattern;
    const std::function<void(const char*, size_t)>& give;
    search_tally tally;
    std::vector<char32_t> chars;
    disk_name kind = disk_name::usable;

    matching_names(const std::string& p, const std::function<void(const char*, size_t)>& take) : give(take) {
        to_chars(p, pattern);
    }

    bool wants(const char* disk) override {
        if (disk[0] == '.') return false;  // hidden names too
        kind = judge(disk);
        to_chars(disk, chars);
        return matches(pattern, chars);
    }
    // Regular files (and links to them) only: folders, devices, sockets,
    // pipes and dangling links are not files to pick.
    void take(const char* disk, bool regular) override {
        if (!regular) return;
        if (kind == disk_name::control) {
            ++tally.control_names;
            return;
        }
        if (kind == disk_name::wildcard) {
            ++tally.wildcard_names;
            return;
        }
        const size_t len = std::strlen(disk);
        if (len <= ff_name_max) give(disk, len);
    }

    static bool matches(const std::vector<char32_t>& p, const std::vector<char32_t>& s) {
        const size_t pn = p.size(), sn = s.size();
        if (match_range(p.data(), pn, s.data(), sn)) return true;
        // DOS kept the extension apart from the name, so "LAP.*" (and "*.*")
        // also found a file without one.
        // A run of stars counts as one, as the search itself folds them.
        size_t stars = 0;
        while (stars < pn && p[pn - 1 - stars] == '*') ++stars;
        return stars > 0 && pn > stars && p[pn - 1 - stars] == '.' &&
               match_range(p.data(), pn - 1 - stars, s.data(), sn);
    }
};

}  // namespace

bool wildcard_match(const char* pattern, const char* name) {
    std::vector<char32_t> p, s;
    to_chars(pattern, p);
    to_chars(name, s);
    return matching_names::matches(p, s);
}

int search_names(const char* pattern, const std::function<void(const char* name, size_t len)>& take,
                 search_tally* tally) {
    if (tally) *tally = search_tally{};
    if (!pattern) return -1;
    std::string last, folder;
    if (!split_pattern(pattern, last, folder)) return -1;
    matching_names search(last, take);
    const int error = platform::read_folder(folder, search);
    if (tally) *tally = search.tally;
    return error;
}

namespace {

// Ends a search: the listing goes (swap, not clear: its memory with it).
void let_go(search_block* block) {
    std::vector<std::string>().swap(block->names);
    block->next = 0;
}

}  // namespace

// "?" stands for exactly one character. DOS let a trailing "?" match
// nothing as well (its names were blank-padded to 8.3), so "*.HL?" found
// "LAP.HL"; here it does not: a hotlap or setup file is named by the letter
// after HL or CS, and a name without it is not one.
int findfirst(const char* pattern, search_block* block, int /*attrib*/) {
    let_go(block);
    block->ff_name[0] = 0;
    try {
        const int error =
            search_names(pattern, [&](const char* name, size_t len) { block->names.emplace_back(name, len); });
        if (error != 0) {
            let_go(block);
            return -1;
        }
    } catch (const std::bad_alloc&) {
        // Short of memory before the folder was read: no names. (Short of
        // it while they are kept, the search gives those it could keep.)
    }
    block->next = 0;
    return findnext(block);
}

int findnext(search_block* block) {
    if (block->next < block->names.size()) {
        std::string& name = block->names[block->next++];
        std::memcpy(block->ff_name, name.c_str(), name.size() + 1);
        std::string().swap(name);  // given out: its memory goes now
        return 0;
    }
    let_go(block);
    return -1;
}
