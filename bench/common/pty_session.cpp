// One implementation for tests and benchmarks: the benchmarks build the
// harness from the tests' source.
#include "../../tests/e2e/pty_terminal.cpp"
