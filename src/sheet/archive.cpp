#include "sheet/archive.h"

// Placeholder until the archive step is built.
int zip_hotlap(form_record) { return 1; }
