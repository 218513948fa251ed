// Holding back the end of the run while a file is replaced (Windows). The
// console's Ctrl-C, Ctrl-Break and close come to a handler on a thread of
// their own; it waits here for the guards to end before it ends the
// process, so a file being replaced is never left half done.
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

}  // namespace

deferred_signals::deferred_signals() {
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
