// The option cycler: a field that shows one name of a table.
#pragma once
#include <cstdint>

// Shows label and the chosen name at column, row and lets Left/Right (and
// comma/full stop) step through names[0..last]. Returns 1 for Enter or
// Down, 0 for Esc, -1 for Up, 255 for F10; *index holds the final choice.
int16_t cycle_option(int16_t column, int16_t row, const char* label, int16_t last, int16_t width,
                     const char* const* names, int16_t* index);
