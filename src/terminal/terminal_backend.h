// The terminal: the one place that knows the terminal library.
#pragma once
#include <string>

#include "console/console_backend.h"

// Takes over the terminal. Returns null with a one-line reason when
// standard input or output is not a terminal or it cannot be set up.
console_backend* terminal_open(std::string& error);

// Gives the terminal back as it was found: line mode, echo, visible cursor,
// colours reset, the screen left cleared.
void terminal_close();
