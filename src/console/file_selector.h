// The file selector box.
#pragma once
#include <cstddef>
#include <cstdint>

// Number of names in the list while the selector is open; -1 otherwise.
extern int16_t file_count;

// Lists the files matching pattern under title and lets the user pick one.
// Returns 1 with the picked bare name (code page 437) in destination, a
// buffer of destination_size bytes, or 0 with destination untouched.
int16_t select_file(const char* title, const char* pattern, char* destination, size_t destination_size);
