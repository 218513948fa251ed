// The file selector box: lists the files matching a wildcard pattern in
// name order and hands back the one picked with Enter.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Box geometry: the frame picture covers columns 29-51, rows 8-24.
constexpr int selector_left = 29;
constexpr int selector_top = 8;
constexpr int selector_right = 51;
constexpr int selector_bottom = 24;
constexpr int selector_cols = selector_right - selector_left + 1;
constexpr int selector_rows = selector_bottom - selector_top + 1;

constexpr int selector_frame_bytes = selector_cols * selector_rows * 2;

// The frame picture as a cell block (character, attribute), row by row.
extern const uint8_t* const selector_frame;

// The longest name a list takes at all.
constexpr size_t longest_listed_name = 255;

// The names a directory search found, sorted by compare_names: the list
// the selector builds and browses. It owns its names (code page 437).
class file_list {
public:
    // -1 while it holds no list (never loaded, or freed); otherwise the
    // number of names, 0 when the search found none. 32 bits wide: a
    // folder may hold far more than 32767 matching files.
    int32_t count() const { return loaded_ ? int32_t(names_.size()) : -1; }
    // Name index, 0 <= index < count().
    const char* operator[](int32_t index) const { return names_[size_t(index)]; }
    // Whether any name storage is held.
    bool holds_storage() const { return !names_.empty() || !blocks_.empty(); }

private:
    friend file_list load_file_list(const char* pattern, size_t longest);
    friend int16_t free_file_list(file_list& list);
    const char* store(const char* name, size_t len);

    // The names live in fixed blocks that never move, so the pointers stay
    // valid as the list grows; only the pointer array is reallocated.
    std::vector<const char*> names_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t block_used_ = 0;
    bool loaded_ = false;
};

// Milliseconds from any fixed start, never going back: what the list times
// typed characters with. The program uses the steady clock; tests pass
// their own.
using selector_clock = std::function<int64_t()>;
int64_t steady_milliseconds();
// Characters typed at most this far apart make one prefix to find.
constexpr int64_t find_prefix_ms = 1000;

// Lists the files matching pattern under title and lets the user pick one.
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
// Shows and runs the list; 1 with the chosen name in picked_name on Enter,
// 0 on Esc or for an empty list.
int16_t browse_file_list(const file_list& list, std::string& picked_name,
                         const selector_clock& clock = steady_milliseconds);
// The cells a list line gives a name.
constexpr size_t list_name_cells = 15;
// A name as its list line shows it: whole when it fits; otherwise its
// start, a '~' and its end with the whole extension, so names that differ
// only near their end or in their extension still look different.
std::string list_name(const char* name);
// The scroll bar track and thumb in column col for index position of last.
void draw_scrollbar(int col, int32_t position, int32_t last);
// Releases every name of list; its count becomes -1. Returns 0.
int16_t free_file_list(file_list& list);
