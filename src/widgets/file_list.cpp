#include "widgets/file_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_set>
#include <utility>

#include "console/keys.h"
#include "dos/cp437.h"
#include "dos/dir_search.h"

namespace {

// Letter case as the list ignores it: a-z are A-Z. A table, so the sort
// folds a byte with one look.
constexpr std::array<uint8_t, 256> make_fold() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return t;
}
constexpr std::array<uint8_t, 256> fold = make_fold();

int fold_case(unsigned char c) { return fold[c]; }

// compare_names from the d-th byte on, the two names known equal before
// it; names equal but for letter case keep a fixed order between them.
bool name_before(const char* a, const char* b, size_t d = 0) {
    const auto* p = reinterpret_cast<const unsigned char*>(a) + d;
    const auto* q = reinterpret_cast<const unsigned char*>(b) + d;
    for (;; ++p, ++q) {
        const int c = fold[*p] - fold[*q];
        if (c != 0) return c < 0;
        if (*p == 0) return std::strcmp(a, b) < 0;
    }
}

// The characters of a name, as name_char_length steps over them: the
// cells its line needs.
size_t name_chars(const char* name, size_t len) {
    size_t n = 0;
    bool plain = true;
    for (size_t i = 0; i < len; ++i) plain = plain && static_cast<unsigned char>(name[i]) < 0x80;
    if (plain) return len;
    const std::string s(name, len);
    for (size_t i = 0; i < s.size(); i += name_char_length(s, i)) ++n;
    return n;
}

std::string shown_form(const char* name) { return shown_name(system_path(name)).str(); }

// Sorts handles[0..n), all equal before byte d, by name_before: a
// three-way radix quicksort on the folded bytes. keys[i] holds the folded
// byte d of handles[i] (keyed says whether it is there already): each
// name's byte at a depth is folded once, and the partitions run over
// those bytes in a row rather than over the names.
template <class name_of>
void sort_from(uint32_t* handles, uint8_t* keys, size_t n, size_t d, bool keyed, const name_of& name) {
    for (;;) {
        if (n < 16) {
            for (size_t i = 1; i < n; ++i)
                for (size_t j = i; j > 0 && name_before(name(handles[j]), name(handles[j - 1]), d); --j)
                    std::swap(handles[j], handles[j - 1]);
            return;
        }
        if (!keyed)
            for (size_t i = 0; i < n; ++i) keys[i] = fold[uint8_t(name(handles[i])[d])];
        // The median of three as the pivot, so a sorted folder splits evenly.
        const uint8_t a = keys[0], b = keys[n / 2], c = keys[n - 1];
        const uint8_t pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
        size_t lt = 0, i = 0, gt = n;
        auto swap = [&](size_t x, size_t y) {
            std::swap(handles[x], handles[y]);
            std::swap(keys[x], keys[y]);
        };
        while (i < gt) {
            if (keys[i] < pivot)
                swap(lt++, i++);
            else if (keys[i] > pivot)
                swap(i, --gt);
            else
                ++i;
        }
        // Names equal to their ends are in order by the tie rule alone.
        if (pivot == 0)
            std::sort(handles + lt, handles + gt,
                      [&](uint32_t x, uint32_t y) { return std::strcmp(name(x), name(y)) < 0; });
        // The two smaller parts by recursion, the largest in this loop:
        // each call has at most half the names, so the stack stays shallow.
        struct part {
            size_t at, n, d;
            bool keyed;
        };
        part parts[3] = {{0, lt, d, true}, {lt, pivot == 0 ? 0 : gt - lt, d + 1, false}, {gt, n - gt, d, true}};
        std::sort(std::begin(parts), std::end(parts), [](const part& x, const part& y) { return x.n < y.n; });
        for (const part& p : {parts[0], parts[1]}) sort_from(handles + p.at, keys + p.at, p.n, p.d, p.keyed, name);
        handles += parts[2].at;
        keys += parts[2].at;
        n = parts[2].n;
        d = parts[2].d;
        keyed = parts[2].keyed;
    }
}

}  // namespace

void file_list::store(const char* name, size_t len) {
    constexpr size_t block_size = size_t(1) << block_bits;
    if (blocks_.empty() || block_size - block_used_.back() < len + 1) {
        if (blocks_.size() > (uint32_t(-1) >> block_bits)) return;  // no handle left: the list is full
        std::unique_ptr<char[]> block(new char[block_size]);
        block_used_.push_back(0);
        try {
            blocks_.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            block_used_.pop_back();  // block frees itself
            throw;
        }
    }
    std::memcpy(blocks_.back().get() + block_used_.back(), name, len + 1);
    block_used_.back() += uint32_t(len + 1);
    ++count_;
    longest_ = std::max(longest_, name_chars(name, len));
}

// The handles of the stored names, in the order they were read. Short of
// memory for them, the names of the last blocks go, half at a time.
void file_list::index_names() {
    for (;;) {
        if (count_ == 0) return;
        try {
            order_.reset(new uint32_t[size_t(count_)]);
            break;
        } catch (const std::bad_alloc&) {
            const size_t keep = blocks_.size() / 2;
            blocks_.resize(keep);
            block_used_.resize(keep);
            count_ = 0;
            longest_ = 0;
            for (size_t b = 0; b < keep; ++b)
                for (const char* p = blocks_[b].get(); p < blocks_[b].get() + block_used_[b]; p += std::strlen(p) + 1) {
                    ++count_;
                    longest_ = std::max(longest_, name_chars(p, std::strlen(p)));
                }
        }
    }
    size_t k = 0;
    for (size_t b = 0; b < blocks_.size(); ++b)
        for (uint32_t at = 0; at < block_used_[b]; at += uint32_t(std::strlen(blocks_[b].get() + at) + 1))
            order_[k++] = uint32_t(b << block_bits) | at;
}

void file_list::sort_names() {
    const auto name = [this](uint32_t h) { return at(h); };
    try {
        std::unique_ptr<uint8_t[]> keys(new uint8_t[size_t(count_)]);  // a byte a name
        sort_from(order_.get(), keys.get(), size_t(count_), 0, false, name);
    } catch (const std::bad_alloc&) {
        // No room for the folded bytes: compare the names themselves.
        std::sort(order_.get(), order_.get() + count_,
                  [&](uint32_t x, uint32_t y) { return name_before(name(x), name(y)); });
    }
}

// A name longer than the widest line is shown with a '~' for the
// characters it leaves out: at first where list_name puts it, moved along
// the name while another long name has that very form with the '~' in the
// same place, for then the form hides what tells the two apart. Where
// every place hides it (the names differ only in the middle of long ones,
// or not at all on the screen), the form need only be no other name's.
// The names of exactly the widest line's length that hold a '~' could
// look like such a form, so they take theirs first.
void file_list::choose_cuts() {
    if (longest_ <= widest_list_name) return;
    std::unordered_set<std::string> taken;
    std::vector<std::pair<int32_t, std::string>> long_names;  // by index, as shown
    for (int32_t i = 0; i < count_; ++i) {
        const char* stored = (*this)[i];
        const size_t chars = name_chars(stored, std::strlen(stored));
        if (chars < widest_list_name) continue;
        std::string shown = shown_form(stored);
        if (chars > widest_list_name)
            long_names.emplace_back(i, std::move(shown));
        else if (shown.find('~') != std::string::npos)
            taken.insert(std::move(shown));
    }
    // For each place of the '~', the long names' forms there, as sorted
    // hashes (a hash alike by chance only moves a '~' further): made when a
    // name first asks about that place.
    std::vector<std::vector<size_t>> alike(widest_list_name - 1);
    auto shared = [&](const std::string& form, size_t at) {
        std::vector<size_t>& forms = alike[at];
        if (forms.empty()) {
            forms.reserve(long_names.size());
            for (const auto& n : long_names) forms.push_back(std::hash<std::string>()(cut_name(n.second, at)));
            std::sort(forms.begin(), forms.end());
        }
        const auto same = std::equal_range(forms.begin(), forms.end(), std::hash<std::string>()(form));
        return same.second - same.first > 1;
    };
    for (const auto& [index, name] : long_names) {
        const size_t start = list_name(name.c_str()).find('~');
        constexpr size_t none = widest_list_name;
        size_t chosen = none, unused = none;
        // The '~' after 1 to widest_list_name - 2 characters, nearest first.
        for (size_t step = 0; step < 2 * widest_list_name; ++step) {
            const size_t at = step % 2 ? start - (step + 1) / 2 : start + step / 2;
            if (at < 1 || at > widest_list_name - 2) continue;
            const std::string form = cut_name(name, at);
            if (taken.count(form)) continue;
            if (unused == none) unused = at;
            if (!shared(form, at)) {
                chosen = at;
                break;
            }
        }
        if (chosen == none) chosen = unused == none ? start : unused;
        taken.insert(cut_name(name, chosen));
        cuts_.emplace_back(index, uint8_t(chosen));
    }
}

std::string file_list::shown(int32_t index) const {
    const std::string name = shown_form((*this)[index]);
    const auto cut = std::lower_bound(cuts_.begin(), cuts_.end(), std::make_pair(index, uint8_t(0)));
    if (cut == cuts_.end() || cut->first != index) return name;
    return cut_name(name, cut->second);
}

file_list::range file_list::beginning_with(const std::string& prefix) const {
    // Below, at or above the prefix, comparing a name's first characters.
    auto order = [&](int32_t index) {
        const auto* p = reinterpret_cast<const unsigned char*>((*this)[index]);
        for (size_t i = 0; i < prefix.size(); ++i) {
            const int c = fold[p[i]] - fold[uint8_t(prefix[i])];
            if (c != 0) return c;  // a name's end is below every character
        }
        return 0;
    };
    int32_t lo = 0, hi = count_;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (order(mid) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    int32_t end = lo, top = count_;
    while (end < top) {
        const int32_t mid = end + (top - end) / 2;
        if (order(mid) <= 0)
            end = mid + 1;
        else
            top = mid;
    }
    return {lo, end};
}

std::string cut_name(const std::string& name, size_t at, size_t cells) {
    if (name.size() <= cells) return name;
    const size_t end = cells - 1 - at;
    return name.substr(0, at) + '~' + name.substr(name.size() - end);
}

std::string list_name(const char* name, size_t cells) {
    const std::string whole(name);
    if (whole.size() <= cells) return whole;
    // The end takes half the cells after the '~', more when the extension
    // needs them, and leaves the start at least one.
    const size_t dot = whole.rfind('.');
    const size_t ext = dot == std::string::npos || dot == 0 ? 0 : whole.size() - dot;
    const size_t room = cells - 1;
    const size_t end = std::min(std::max(room / 2, ext), room - 1);
    return cut_name(whole, room - end, cells);
}

int compare_names(const char* a, const char* b) {
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        int d = fold_case(*p) - fold_case(*q);
        if (d != 0 || *p == 0) return d;
    }
}

file_list load_file_list(const char* pattern, size_t longest) {
    file_list list;
    list.loaded_ = true;
    longest = std::min(longest, longest_listed_name);
    search_tally tally;
    // Each name is matched as the folder is read and stored once, here.
    search_names(
        pattern,
        [&](const char* name, size_t len) {
            if (len > longest) return;  // would not fit the caller's field
            if (list.count_ == INT32_MAX) return;
            list.store(name, len);
        },
        &tally);
    list.control_names_ = tally.control_names;
    list.wildcard_names_ = tally.wildcard_names;
    list.index_names();
    list.sort_names();
    try {
        list.choose_cuts();
    } catch (const std::bad_alloc&) {
        // Short of memory the long names keep the cuts chosen so far, the
        // rest their first form.
    }
    return list;
}

int16_t free_file_list(file_list& list) {
    std::vector<std::unique_ptr<char[]>>().swap(list.blocks_);
    std::vector<uint32_t>().swap(list.block_used_);
    std::vector<std::pair<int32_t, uint8_t>>().swap(list.cuts_);
    list.order_.reset();
    list.count_ = 0;
    list.longest_ = 0;
    list.control_names_ = 0;
    list.wildcard_names_ = 0;
    list.loaded_ = false;
    return 0;
}

std::string typed_name_bytes(int key) {
    std::string out;
    if (key >= ' ' && key <= 255) {
        const char byte[2] = {char(key), 0};
        out = cp437_to_utf8(byte);
    } else if (is_unicode_key(key)) {
        append_utf8(out, key_code_point(key));
    }
    return out;
}
