// The console window on POSIX systems: the terminal belongs to whoever
// opened it and stays when the program ends, so there is nothing to hold.
#include "platform/own_window.h"

#include <unistd.h>

namespace platform {

bool console_is_own() { return false; }

bool lines_close_with_window() { return false; }

void wait_for_key(const char*) {}

bool error_output_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace platform
