// The terminal's description read from terminfo (terminfo_reader.cpp),
// through the screen library that has set the terminal up.
#pragma once

#include "terminal/terminal_description.h"

// The description of the terminal the screen library has set up, as raw
// bytes: padding ("$<5>") is left out, absent strings are empty.
terminal_description read_terminal_description();
