// A terminal's description as the system's terminfo has it
// (terminfo_reader.cpp), read through the terminal library's reader.
#pragma once

#include "terminal/terminal_description.h"

// The system's description of the terminal type, looked up where the
// terminal library looks ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS, the
// system's folders). False when there is none of that name, or no
// terminfo at all.
bool read_system_description(const char* type, terminal_description& out);
