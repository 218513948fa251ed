#include "console/file_selector.h"

// Placeholder until the selector is built.
int16_t file_count = -1;
int16_t select_file(const char*, const char*, char*, size_t) { return 0; }
