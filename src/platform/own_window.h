// The program's own window: whether the console window it runs in was made
// for it alone, the wait before such a window closes, and whether the
// program's standard error is a terminal (own_window.cpp in posix/ and win/, conventions.cpp for the
// plain rule). Started from Explorer (double-clicked, or a file dropped on
// its icon) a console program gets a console window made for it alone,
// which closes the moment the program ends; started from a shell, it shares
// the shell's console, which stays.
#pragma once
#include <vector>

namespace platform {

// Whether a console was made for one process alone: the ids of the
// processes attached to it (the system's list) are own_id and no other. An
// empty list (no console) is false.
bool console_made_for(const std::vector<unsigned long>& attached, unsigned long own_id);

// Whether this process's console was made for it alone, now (Windows:
// GetConsoleProcessList). False on POSIX, where a terminal is never the
// program's own.
bool console_is_own();

// Drops the keys pressed so far, writes prompt on standard output and
// waits for a key pressed on the console, whatever standard input is; at
// once when there is no console to read. Shift, Ctrl, Alt and the lock keys
// on their own do not count.
void wait_for_key(const char* prompt);

// Whether the program's standard error is a terminal (progress goes there
// only then).
bool error_output_is_terminal();

}  // namespace platform
