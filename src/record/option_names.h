// The names behind the record's number fields; index 0 always reads
// "Unknown".
#pragma once

constexpr int circuit_last = 16;
constexpr int performance_last = 2;
constexpr int control_last = 3;
constexpr int help_last = 2;

extern const char* const circuit_names[circuit_last + 1];
extern const char* const performance_names[performance_last + 1];
extern const char* const control_names[control_last + 1];
extern const char* const help_names[help_last + 1];

// The name at an index, or "Unknown" for an index outside the table.
const char* option_name(const char* const* names, int last, int index);
