// The archive step: hotlap and sheet packed into a ZIP.
#pragma once
#include <cstddef>

#include "record/form_record.h"

// Packs form.hotlap_file and sheet_path into <base name>.ZIP in the current
// folder. Returns 0 when both went in.
int zip_hotlap(form_record form);

// The archive's name for a hotlap: its base name as the classic split gives
// it (case kept, at most 8 characters) with the extension .ZIP, in the
// current folder. False when the hotlap has no base name or out is too small.
bool archive_name(const char* hotlap_file, char* out, size_t out_size);
