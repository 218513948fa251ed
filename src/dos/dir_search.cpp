#include "dos/dir_search.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "dos/cp437.h"
#include "platform/platform.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Letter case as the DOS search ignored it: the ASCII letters, and the
// code page 437 letters that exist in both cases there.
constexpr std::array<uint8_t, 256> make_fold() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
    for (int c = 'a'; c <= 'z'; ++c) t[size_t(c)] = uint8_t(c - 'a' + 'A');
    constexpr uint8_t pairs[][2] = {{135, 128}, {129, 154}, {130, 144}, {132, 142},
                                    {134, 143}, {145, 146}, {148, 153}, {164, 165}};
    for (const auto& p : pairs) t[p[0]] = p[1];
    return t;
}
constexpr std::array<uint8_t, 256> fold = make_fold();

// * and ? over byte ranges. On a mismatch the last * takes one more
// character and the rest is tried again; an earlier * never needs to, so
// the work stays within pattern length times name length.
bool match_range(const uint8_t* p, size_t pn, const uint8_t* s, size_t sn) {
    size_t pi = 0, si = 0;
    size_t star = SIZE_MAX, resume = 0;
    while (si < sn) {
        if (pi < pn && p[pi] == '*') {
            star = pi++;
            resume = si;
        } else if (pi < pn && (p[pi] == '?' || fold[p[pi]] == fold[s[si]])) {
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

// The name as code page 437, or false when it has none that leads back to
// the very same bytes on disk (a name that could be shown but not opened).
// Left out too: names with control characters, which no field can hold;
// names with * or ?, which a field takes for a pattern to look up; and
// names with a backslash, which every later step reads as a folder
// separator, so that the name would lead to another file (LAPS\GP2MON.HLA
// to LAPS/GP2MON.HLA).
bool disk_name_to_cp437(const char* disk, std::string& out) {
    bool plain = true;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(disk); *p; ++p) {
        if (*p < 32 || *p == '*' || *p == '?' || *p == '\\') return false;
        if (*p >= 127) plain = false;
    }
    if (plain) {
        out.assign(disk);
        return true;
    }
    if (!utf8_to_cp437(disk, out)) return false;
    return cp437_to_utf8(out.c_str()) == disk;
}

}  // namespace

bool wildcard_match(const char* pattern, const char* name) {
    const auto* p = reinterpret_cast<const uint8_t*>(pattern);
    const auto* s = reinterpret_cast<const uint8_t*>(name);
    size_t pn = std::strlen(pattern), sn = std::strlen(name);
    if (match_range(p, pn, s, sn)) return true;
    // DOS kept the extension apart from the name, so "LAP.*" (and "*.*")
    // also found a file without one.
    // A run of stars counts as one, as the search itself folds them.
    size_t stars = 0;
    while (stars < pn && p[pn - 1 - stars] == '*') ++stars;
    return stars > 0 && pn > stars && p[pn - 1 - stars] == '.' && match_range(p, pn - 1 - stars, s, sn);
}

// "?" stands for exactly one character. DOS let a trailing "?" match
// nothing as well (its names were blank-padded to 8.3), so "*.HL?" found
// "LAP.HL"; here it does not: a hotlap or setup file is named by the letter
// after HL or CS, and a name without it is not one.
int findfirst(const char* pattern, search_block* block, int /*attrib*/) {
    findclose(block);
    block->ff_name[0] = 0;
    block->ff_pattern[0] = 0;
    if (!pattern) return -1;

    const char* last = pattern;
    // Where drives are real, "C:*" searches the current folder of drive C.
    if (platform::paths_have_drives && is_drive_letter(pattern[0]) && pattern[1] == ':') last = pattern + 2;
    for (const char* p = last; *p; ++p)
        if (is_separator(*p)) last = p + 1;

    size_t n = 0;
    for (const char* p = last; *p; ++p) {
        if (*p == '*' && n > 0 && block->ff_pattern[n - 1] == '*') continue;
        if (n + 1 >= sizeof block->ff_pattern) return -1;  // no name is that long
        block->ff_pattern[n++] = *p;
    }
    block->ff_pattern[n] = 0;

    std::string folder(pattern, size_t(last - pattern));
    for (char& c : folder)
        if (c == '\\') c = '/';
    folder = folder.empty() ? std::string(".") : cp437_to_utf8(folder.c_str());

    // Regular files and links to them only: folders, devices, sockets,
    // pipes and dangling links are not files to pick.
    std::vector<platform::folder_entry> entries;
    if (platform::list_folder(folder, entries) != 0) return -1;
    // Short of memory, the listing holds what could be read, and the search
    // keeps as much of that as it has room for; the names move over, so
    // the search never holds two copies of them.
    for (;;) {
        try {
            block->names.reserve(entries.size());
            break;
        } catch (const std::bad_alloc&) {
            entries.resize(entries.size() / 2);
        }
    }
    std::string name;
    for (platform::folder_entry& e : entries) {
        if (!e.regular || e.name[0] == '.') continue;  // hidden names too
        if (!disk_name_to_cp437(e.name.c_str(), name) || name.size() > ff_name_max) continue;
        if (!wildcard_match(block->ff_pattern, name.c_str())) continue;
        if (name == e.name)
            block->names.push_back(std::move(e.name));
        else
            block->names.push_back(std::move(name));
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
    findclose(block);
    return -1;
}

void findclose(search_block* block) {
    // swap, not clear: the memory goes with the listing.
    std::vector<std::string>().swap(block->names);
    block->next = 0;
}
