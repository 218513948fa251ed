#include "console/option_cycler.h"

// Placeholder until the cycler is built.
int16_t cycle_option(int16_t, int16_t, const char*, int16_t, int16_t, const char* const*, int16_t*) { return 1; }
