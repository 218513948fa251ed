// Holding back the end of the run while a file is replaced (Windows). The
// console's Ctrl-C, Ctrl-Break and close come to a handler on a thread of
// their own; it waits here for the guards to end before it ends the
// process, so a file being replaced is never left half done. The first
// guard sets up a handler that waits so, for runs without the form too.
#include <windows.h>

#include <atomic>

#include "platform/signals.h"

namespace platform {

namespace {

// Held by the program's thread for each guard (a critical section may be
// entered again by its owner, so guards nest), and taken for good by the
// handler.
CRITICAL_SECTION& file_steps() {
    static CRITICAL_SECTION section;
    static const bool ready = (InitializeCriticalSection(&section), true);
    (void)ready;
    return section;
}

// Set once the handler waits for the guards, never cleared: the run ends.
std::atomic<bool> end_waiting{false};

// The console's events that end the run wait for the file steps also where
// no handler of the program's ends it (a run without the form): this one
// only waits, and the next handler (the form's, or the system's own) then
// ends the process.
BOOL WINAPI wait_for_file_steps(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) end_file_steps();
    return FALSE;
}

}  // namespace

deferred_signals::deferred_signals() {
    static const bool waiting = SetConsoleCtrlHandler(wait_for_file_steps, TRUE) != 0;
    (void)waiting;
    EnterCriticalSection(&file_steps());
    held_ = true;
}

deferred_signals::~deferred_signals() {
    if (held_) LeaveCriticalSection(&file_steps());
}

void end_file_steps() {
    end_waiting = true;
    EnterCriticalSection(&file_steps());
}

bool ending_signal_pending() { return end_waiting; }

std::vector<int> ending_signals() { return {}; }

}  // namespace platform
