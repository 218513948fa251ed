// The entry form: one pass through every field of the form record.
#pragma once
#include <cstdint>

void run_entry_form();

// The lap time from the digits of a hotlap name (after its first "GP2"):
// d:dd.ddd... into out, a buffer of 16 bytes. Returns 0.
int laptime_from_name(const char* name, char* out);

// The circuit index from the last character of a hotlap name, 0 when it
// names none.
int16_t circuit_from_name(const char* name);
