// The benchmarks' terminal: the same pseudo-terminal and emulator the
// end-to-end tests use (see tests/e2e/pty_terminal.h for the interface).
#pragma once
#include "../../tests/e2e/pty_terminal.h"
