// The real terminal as a console backend. The backend's parts, one subject
// a file: the terminal's description (terminal_backend_description), the
// painter (terminal_backend_paint), the key decoder (key_decoder), the
// signal handling (terminal_backend_signals) and what is asked of the
// terminal (terminal_backend_probe); terminal_backend.cpp puts them together.
#pragma once
#include <string>

#include "console/console_backend.h"

// Takes over the terminal. Returns null with a one-line reason when
// standard input or output is not a terminal or it cannot be set up.
console_backend* terminal_open(std::string& error);

// Gives the terminal back as it was found: line mode, echo, visible cursor,
// colours reset, the screen left cleared.
void terminal_close();
