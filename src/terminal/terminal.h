// The screen the program runs on, as a console backend: one opening call
// for every system, implemented in a folder of each (terminal/posix: a
// terminal through its terminfo description, with the painter, the key
// decoder and the signal handling; terminal/win: the Windows console, a
// screen buffer of its own written as rectangles of cells, keys from its
// input records). The build takes the folder of the system it builds for.
#pragma once
#include <string>

#include "console/console_backend.h"

// Takes over the terminal (the console). Returns null with a one-line
// reason when standard input or output is not one, they are not the same
// one, or it cannot be set up. From then on the ending signals (Ctrl-C,
// Ctrl-Break and closing the window on Windows) end the run without
// saving, with the terminal given back.
console_backend* terminal_open(std::string& error);

// Gives the terminal back as it was found: its modes, a visible cursor in
// its own shape, colours reset, the shell's screen (the console's own
// screen buffer), no handlers for the ending signals.
void terminal_close();

// What the user should hear of the terminal once it is given back (that
// its type had no description and the program drew with one of its own),
// as one line without a line end; empty when there is nothing to say.
std::string terminal_note();
