#include "sheet/setup_block.h"

// Placeholder until the block is built.
int write_setup_block(FILE*, form_record) { return -1; }
