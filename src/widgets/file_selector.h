// The file selector box: lists the files matching a wildcard pattern in
// name order and hands back the one picked with Enter. The box is the
// frame, the title and the note on what was left out; its list is the
// list model (file_list.h) shown by the list view (file_list_view.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "widgets/file_list.h"
#include "widgets/file_list_view.h"

// The frame picture of the narrow box as a cell block (character,
// attribute), row by row.
extern const uint8_t* const selector_frame;

// Where the box stands for a list whose longest name has longest
// characters: the name column as wide as that name needs (at least
// list_name_cells, at most widest_list_name), the box growing right from
// column 29 and moving left where it would pass column 80. The rows are
// always 8 to 24.
selector_box selector_box_for(size_t longest);
// The frame picture of box, as selector_frame is for the narrow one.
std::vector<uint8_t> selector_frame_cells(const selector_box& box);

// Lists the files matching pattern (a system path with wildcards) under
// title and lets the user pick one, in a box as wide as the longest name
// needs; names show in code page 437, the replacement for a character it
// has no form for. Files left out (for control characters, or for a *, ?
// or backslash in their names) are counted on the bottom row meanwhile,
// with the reason. The list's keys are browse_file_list's.
// Returns 1 with the picked bare name, exactly as the system spells it,
// in destination, a buffer of destination_size bytes, or 0 with
// destination untouched. Names too long for destination are not offered
// at all, so none is ever cut into the name of another file.
int16_t select_file(const char* title, const char* pattern, char* destination, size_t destination_size,
                    const selector_clock& clock = steady_milliseconds);
