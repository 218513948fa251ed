#include "driver/entry_form.h"

// Placeholder until the form is built.
void run_entry_form() {}
int laptime_from_name(const char*, char*) { return 0; }
int16_t circuit_from_name(const char*) { return 0; }
