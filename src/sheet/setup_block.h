// The SETUP section of the sheet: the setup file decoded around the car.
#pragma once
#include <cstdio>

#include "record/form_record.h"

// Reads form.setup_file and writes the block to sheet. Returns 0, or -1
// when the notice line stands in its place.
int write_setup_block(FILE* sheet, form_record form);
