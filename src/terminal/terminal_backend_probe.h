// Checks a terminal type before the screen library takes the terminal, so
// that an unknown or unusable type ends in one clear line, not in garbage.
// Apart from the backend because the terminal description header claims
// names (key_f1, key_up ...) that the program's key codes use.
#pragma once
#include <string>

// True when the type is known and can place the cursor; otherwise false
// with the reason.
bool terminal_type_usable(const char* type, std::string& error);

