#include "dos/dir_search.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "dos/cp437.h"
#include "dos/name_rules.h"
#include "dos/path_split.h"
#include "platform/conventions.h"
#include "platform/folder_listing.h"

namespace {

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

// What a name on disk is to a search.
enum class disk_name { usable, control, unusable };

// The name as code page 437 in out, when it has one that leads back to the
// very same bytes on disk (else it could be shown but not opened). Left
// out: names with * or ?, which a field takes for a pattern to look up;
// names with a backslash, which every later step reads as a folder
// separator, so that the name would lead to another file (LAPS\GP2MON.HLA
// to LAPS/GP2MON.HLA); and, told apart so a search can count them, names
// with control characters. A name of plain ASCII is used where it lies:
// view then points at disk, else at out.
disk_name disk_name_to_cp437(const char* disk, std::string& out, const char*& view) {
    bool plain = true, control = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(disk); *p; ++p) {
        if (*p == '*' || *p == '?' || *p == '\\') return disk_name::unusable;
        if (is_control_byte(*p)) control = true;
        if (*p >= 127) plain = false;
    }
    view = disk;
    if (!plain) {
        if (!utf8_to_cp437(disk, out) || cp437_to_utf8(out.c_str()) != disk) return disk_name::unusable;
        view = out.c_str();
    }
    return control ? disk_name::control : disk_name::usable;
}

// The pattern's last component with runs of * made one, into out (room
// for out_size bytes), and its folder in the form the system lists.
// False when the pattern is longer than any name could match.
bool split_pattern(const char* pattern, char* out, size_t out_size, std::string& folder) {
    const char* last = pattern;
    // Where drives are real, "C:*" searches the current folder of drive C.
    if (platform::paths_have_drives && is_drive_letter(pattern[0]) && pattern[1] == ':') last = pattern + 2;
    for (const char* p = last; *p; ++p)
        if (is_path_separator(*p)) last = p + 1;

    size_t n = 0;
    for (const char* p = last; *p; ++p) {
        if (*p == '*' && n > 0 && out[n - 1] == '*') continue;
        if (n + 1 >= out_size) return false;
        out[n++] = *p;
    }
    out[n] = 0;

    folder.assign(pattern, size_t(last - pattern));
    for (char& c : folder)
        if (c == '\\') c = '/';
    folder = folder.empty() ? std::string(".") : cp437_to_utf8(folder.c_str());
    return true;
}

// The search as the folder is read: a name is judged on its text first,
// and only a matching one costs a look at what the entry is.
struct matching_names final : platform::folder_reader {
    const char* pattern;
    const std::function<void(const char*, size_t)>& give;
    search_tally tally;
    std::string converted;
    const char* name = nullptr;
    disk_name kind = disk_name::unusable;

    matching_names(const char* p, const std::function<void(const char*, size_t)>& take) : pattern(p), give(take) {}

    bool wants(const char* disk) override {
        if (disk[0] == '.') return false;  // hidden names too
        kind = disk_name_to_cp437(disk, converted, name);
        return kind != disk_name::unusable && wildcard_match(pattern, name);
    }
    // Regular files (and links to them) only: folders, devices, sockets,
    // pipes and dangling links are not files to pick.
    void take(const char*, bool regular) override {
        if (!regular) return;
        if (kind == disk_name::control) {
            ++tally.control_names;
            return;
        }
        const size_t len = std::strlen(name);
        if (len <= ff_name_max) give(name, len);
    }
};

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

int search_names(const char* pattern, const std::function<void(const char* name, size_t len)>& take,
                 search_tally* tally) {
    if (tally) *tally = search_tally{};
    if (!pattern) return -1;
    // Half of any pattern is characters a name must supply, so a longer one
    // cannot match a name of ff_name_max characters.
    char last[2 * ff_name_max + 4];
    std::string folder;
    if (!split_pattern(pattern, last, sizeof last, folder)) return -1;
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
        const int error = search_names(pattern, [&](const char* name, size_t len) {
            block->names.emplace_back(name, len);
        });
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

