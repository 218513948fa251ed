// The file selector box: lists the files matching a wildcard pattern in
// name order and hands back the one picked with Enter.
#pragma once
#include <cstddef>
#include <cstdint>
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

// The list while the selector is open: one entry per file, sorted, each
// pointing at its zero-terminated code page 437 name. Empty otherwise.
extern std::vector<const char*> file_list;
// Number of names in file_list while the selector is open; -1 otherwise.
// 32 bits wide: a folder may hold far more than 32767 matching files.
extern int32_t file_count;
// The name picked by the last browse that ended with Enter.
extern char picked_name[256];

// Lists the files matching pattern under title and lets the user pick one.
// Returns 1 with the picked bare name (code page 437) in destination, a
// buffer of destination_size bytes, or 0 with destination untouched. Names
// too long for destination are not offered at all, so none is ever cut
// into the name of another file.
int16_t select_file(const char* title, const char* pattern, char* destination, size_t destination_size);

// The steps of select_file, open for the tests.
// Fills and sorts file_list with the names matching pattern that are at
// most longest characters long; returns their number. When memory runs out
// part way the names loaded so far are kept.
int32_t load_file_list(const char* pattern, size_t longest = sizeof picked_name - 1);
// Sort order: byte by byte, a-z taken as A-Z, bytes unsigned.
int compare_names(const char* a, const char* b);
// Shows and runs the list; 1 with picked_name set on Enter, 0 on Esc or
// for an empty list.
int16_t browse_file_list();
// The scroll bar track and thumb in column col for index position of last.
void draw_scrollbar(int col, int32_t position, int32_t last);
// Releases every name and the list; file_count becomes -1. Returns 0.
int16_t free_file_list();
