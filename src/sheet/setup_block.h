// The SETUP section of the sheet: the setup file decoded around the car.
#pragma once
#include <string>

#include "record/form_record.h"
#include "record/outcome.h"

// Reads form.setup_file (only its first 84 bytes, never written) and appends
// the block to out, or the notice line in its place when the file cannot be
// read: missing, not a regular file, unreadable or shorter than 84 bytes.
// The result names the setup file: done when it was read, absent when the
// form names none, failed with the reason otherwise.
step_result append_setup_block(std::string& out, const form_record& form);
