// The file selector's list model, with no screen: the names a directory
// search found, stored once, in name order, found by their beginnings, and
// each with the form its line shows (code page 437, a long name
// shortened so that no two look alike).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The longest name a list takes at all, in bytes: any name either system
// holds.
constexpr size_t longest_listed_name = 1023;

// The most characters a line shows of a name; a longer one is shortened.
constexpr size_t widest_list_name = 72;

// The names a directory search found, sorted by compare_names: the list
// the selector builds and browses. It owns its names, exactly as the system
// spells them, each stored once.
class file_list {
public:
    // -1 while it holds no list (never loaded, or freed); otherwise the
    // number of names, 0 when the search found none. 32 bits wide: a
    // folder may hold far more than 32767 matching files.
    int32_t count() const { return loaded_ ? count_ : -1; }
    // Name index as the system spells it, 0 <= index < count().
    const char* operator[](int32_t index) const { return at(order_[size_t(index)]); }
    // Whether any name storage is held.
    bool holds_storage() const { return order_ != nullptr || !blocks_.empty(); }
    // The length of the longest name in characters (a line's cells), 0 for
    // none.
    size_t longest() const { return longest_; }
    // Files that matched but were left out: for control characters in
    // their names, and for a *, ? or backslash.
    size_t control_names() const { return control_names_; }
    size_t wildcard_names() const { return wildcard_names_; }
    // Name index as its line shows it, in code page 437 (shown_name: one
    // cell a character, the replacement where code page 437 has no form):
    // whole up to widest_list_name characters; a longer one shortened (see
    // list_name) so that no two names of the list look alike for it.
    std::string shown(int32_t index) const;
    // The names that begin with prefix (bytes as the system spells names),
    // ASCII letter case aside, are those from index first to before index
    // end (first == end for none).
    struct range {
        int32_t first, end;
    };
    range beginning_with(const std::string& prefix) const;

private:
    friend file_list load_file_list(const char* pattern, size_t longest);
    friend int16_t free_file_list(file_list& list);
    void store(const char* name, size_t len);
    void index_names();
    void sort_names();
    void choose_cuts();
    const char* at(uint32_t handle) const { return blocks_[handle >> block_bits].get() + (handle & block_mask); }

    // The names lie one after another in fixed blocks that never move; a
    // name is known by a 32-bit handle (block, offset), and the sorted
    // order is an array of handles made once the folder is read.
    static constexpr unsigned block_bits = 16;
    static constexpr uint32_t block_mask = (uint32_t(1) << block_bits) - 1;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<uint32_t> block_used_;
    std::unique_ptr<uint32_t[]> order_;
    int32_t count_ = 0;
    size_t longest_ = 0;
    size_t control_names_ = 0;
    size_t wildcard_names_ = 0;
    // For each name longer than widest_list_name, by index: where its
    // shown form leaves characters out.
    std::vector<std::pair<int32_t, uint8_t>> cuts_;
    bool loaded_ = false;
};

// The names matching pattern that are at most longest bytes long, sorted.
// When memory runs out part way the names loaded so far are kept.
file_list load_file_list(const char* pattern, size_t longest = longest_listed_name);
// Releases every name of list; its count becomes -1. Returns 0.
int16_t free_file_list(file_list& list);
// Sort order: byte by byte, a-z taken as A-Z, bytes unsigned (UTF-8 names
// so stand in the order of their code points). The list's order stated as
// one comparison, for a reader and for the tests and benchmarks that hold
// the list's own sort (a radix sort, which calls no comparison) to it.
int compare_names(const char* a, const char* b);
// A shown name (one byte a character) in cells cells: whole when it fits;
// otherwise its start, a '~' and its end with the whole extension, so names
// that differ only near their end or in their extension still look
// different. The list starts from this form and moves the '~' where two
// names would look alike.
std::string list_name(const char* name, size_t cells = widest_list_name);
// That form with the '~' after at characters of the name's start.
std::string cut_name(const std::string& name, size_t at, size_t cells = widest_list_name);
// The bytes a typed key adds to a name's beginning (keys.h): a code page
// 437 character or a character without a code page 437 form, in UTF-8;
// empty for a key that types nothing.
std::string typed_name_bytes(int key);
