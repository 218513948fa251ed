// The archive step: hotlap and sheet packed into a ZIP.
#pragma once
#include "driver/form_record.h"

// Packs form.hotlap_file and sheet_path into <base name>.ZIP in the current
// folder. Returns 0 when both went in.
int zip_hotlap(form_record form);
