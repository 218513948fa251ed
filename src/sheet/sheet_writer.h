// The sheet writer: the Pitcard beside the hotlap.
#pragma once
#include "record/form_record.h"

// Path of the sheet the last write_sheet derived (code page 437).
extern char sheet_path[128];

// Writes the sheet for form. Returns 0, or -1 when no sheet was written.
int write_sheet(form_record form);
