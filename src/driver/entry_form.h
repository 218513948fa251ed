// The entry form: one pass through every field of the form record.
#pragma once
#include <cstdint>

struct form_record;

// Visits every field of form once, top to bottom, and leaves the text
// cursor shown; F1 opens the help box all the while.
void run_entry_form(form_record& form);

// The lap time from the digits of a hotlap's file name, its last path
// component (after its first "GP2", in any case): d:dd.ddd... into out, a
// buffer of 16 bytes. A file name with nothing to scan (empty, or ending in
// that "GP2") leaves out as it was. Returns 0.
int laptime_from_name(const char* name, char* out);

// The circuit index from the last character of a hotlap name, 0 when it
// names none.
int16_t circuit_from_name(const char* name);
