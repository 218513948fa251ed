// The Windows console behind the screen: a screen buffer of its own, so the
// user's console comes back untouched at the end, written with the changed
// rectangle of cells; keys from the console's input records.
#pragma once
#include <string>

#include "console/console_backend.h"

// Takes over the console. Returns null with a one-line reason when standard
// input or output is not a console or it cannot be set up. Ctrl-C,
// Ctrl-Break and closing the window end the run from then on, without
// saving, with the console given back.
console_backend* windows_console_open(std::string& error);

// Gives the console back as it was found: its own screen buffer shown
// again, its input modes, no handler for Ctrl-C.
void windows_console_close();
