#include "sheet/sheet_writer.h"

// Placeholder until the writer is built.
char sheet_path[128] = {};
int write_sheet(form_record) { return -1; }
