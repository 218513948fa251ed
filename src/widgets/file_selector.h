// The file selector box: lists the files matching a wildcard pattern in
// name order and hands back the one picked with Enter.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Box geometry: while every listed name fits list_name_cells, the frame
// picture covers columns 29-51, rows 8-24.
constexpr int selector_left = 29;
constexpr int selector_top = 8;
constexpr int selector_right = 51;
constexpr int selector_bottom = 24;
constexpr int selector_cols = selector_right - selector_left + 1;
constexpr int selector_rows = selector_bottom - selector_top + 1;

constexpr int selector_frame_bytes = selector_cols * selector_rows * 2;

// The frame picture of that box as a cell block (character, attribute),
// row by row.
extern const uint8_t* const selector_frame;

// The longest name a list takes at all.
constexpr size_t longest_listed_name = 255;

// The cells of the name column in the box as it always was, and in the
// widest box, which spans the whole screen; a longer name is shortened.
constexpr size_t list_name_cells = 15;
constexpr size_t widest_list_name = 72;

// Where the box stands for a list whose longest name has longest
// characters: the name column as wide as that name needs (at least
// list_name_cells, at most widest_list_name), the box growing right from
// column 29 and moving left where it would pass column 80. The rows are
// always 8 to 24.
struct selector_box {
    int left = selector_left, right = selector_right;
    int name_cells = int(list_name_cells);

    int cols() const { return right - left + 1; }
    int list_col() const { return left + 3; }                 // a line's leading blank
    int list_right() const { return left + name_cells + 4; }  // the rectangle that scrolls ends here
    int bar_col() const { return right - 2; }
};
selector_box selector_box_for(size_t longest);
// The frame picture of box, as selector_frame is for the narrow one.
std::vector<uint8_t> selector_frame_cells(const selector_box& box);

// The names a directory search found, sorted by compare_names: the list
// the selector builds and browses. It owns its names (code page 437), each
// stored once.
class file_list {
public:
    // -1 while it holds no list (never loaded, or freed); otherwise the
    // number of names, 0 when the search found none. 32 bits wide: a
    // folder may hold far more than 32767 matching files.
    int32_t count() const { return loaded_ ? count_ : -1; }
    // Name index, 0 <= index < count().
    const char* operator[](int32_t index) const { return at(order_[size_t(index)]); }
    // Whether any name storage is held.
    bool holds_storage() const { return order_ != nullptr || !blocks_.empty(); }
    // The length of the longest name, 0 for none.
    size_t longest() const { return longest_; }
    // Files that matched but were left out for control characters in
    // their names.
    size_t control_names() const { return control_names_; }
    // Name index as its line shows it: whole up to widest_list_name
    // characters; a longer one shortened (see list_name) so that no two
    // names of the list look alike.
    std::string shown(int32_t index) const;
    // The names that begin with prefix, letter case aside, are those from
    // index first to before index end (first == end for none).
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
    // For each name longer than widest_list_name, by index: where its
    // shown form leaves characters out.
    std::vector<std::pair<int32_t, uint8_t>> cuts_;
    bool loaded_ = false;
};

// Milliseconds from any fixed start, never going back: what the list times
// typed characters with. The program uses the steady clock; tests pass
// their own.
using selector_clock = std::function<int64_t()>;
int64_t steady_milliseconds();
// Characters typed at most this far apart make one prefix to find.
constexpr int64_t find_prefix_ms = 1000;

// Lists the files matching pattern under title and lets the user pick one,
// in a box as wide as the longest name needs. Files left out for control
// characters in their names are counted on the bottom row meanwhile.
// Up and Down (and s) move one name, PgUp and PgDn twelve, Home and End to
// the first and the last; a typed character goes to the next name that
// begins with it, and characters typed within find_prefix_ms of each
// other to the next that begins with all of them.
// Returns 1 with the picked bare name (code page 437) in destination, a
// buffer of destination_size bytes, or 0 with destination untouched. Names
// too long for destination are not offered at all, so none is ever cut
// into the name of another file.
int16_t select_file(const char* title, const char* pattern, char* destination, size_t destination_size,
                    const selector_clock& clock = steady_milliseconds);

// The steps of select_file, open for the tests.
// The names matching pattern that are at most longest characters long,
// sorted. When memory runs out part way the names loaded so far are kept.
file_list load_file_list(const char* pattern, size_t longest = longest_listed_name);
// Sort order: byte by byte, a-z taken as A-Z, bytes unsigned.
int compare_names(const char* a, const char* b);
// Shows and runs the list in box; 1 with the chosen name in picked_name on
// Enter, 0 on Esc or for an empty list.
int16_t browse_file_list(const file_list& list, std::string& picked_name,
                         const selector_clock& clock = steady_milliseconds, const selector_box& box = {});
// A name in cells cells: whole when it fits; otherwise its start, a '~'
// and its end with the whole extension, so names that differ only near
// their end or in their extension still look different. The list starts
// from this form and moves the '~' where two names would look alike.
std::string list_name(const char* name, size_t cells = widest_list_name);
// That form with the '~' after at characters of the name's start.
std::string cut_name(const std::string& name, size_t at, size_t cells = widest_list_name);
// The scroll bar track and thumb in column col for index position of last.
void draw_scrollbar(int col, int32_t position, int32_t last);
// Releases every name of list; its count becomes -1. Returns 0.
int16_t free_file_list(file_list& list);
