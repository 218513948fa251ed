#include "console/line_editor.h"

// Placeholder until the editor is built.
int edit_field(int, int, char*, size_t, int, int, int) { return 13; }
