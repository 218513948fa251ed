// Ending the run from a thread of its own: the Windows console calls its
// Ctrl-C handler on a new thread, while the program's thread may be
// replacing a file inside a deferred_signals guard.
#pragma once

namespace platform {

// Waits until no deferred_signals guard is alive, and keeps new ones from
// starting: the caller then ends the process. Never returns to let a file
// step begin again.
void end_file_steps();

}  // namespace platform
