// The signals that end the program, held back while a file is replaced
// (signals.cpp in posix/ and win/), and those of a write that fails.
#pragma once
#include <csignal>
#include <vector>

namespace platform {

// Lets a write past the file-size limit or into a closed pipe fail (EFBIG,
// EPIPE) instead of ending the program: SIGXFSZ and SIGPIPE ignored from
// here on, on the systems that have them (none of the two elsewhere). For
// a run without the terminal, whose backend sets the same while it holds
// the terminal.
inline void ignore_write_signals() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// The signals that end the run: every one whose default action ends the
// program, the real-time ones included; not the faults that a program's own
// instructions raise (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT),
// which cannot wait, nor SIGPIPE and SIGXFSZ, which the program ignores so
// that the write fails instead. The guard below and the terminal's signal
// handling both act on this list. (POSIX; empty on Windows, where the
// console's events come to a handler of their own.)
std::vector<int> ending_signals();

// Holds back every ending signal (ending_signals) for the guard's life, so
// that a file being replaced is never left half done and no temporary file
// is left behind. A signal that came meanwhile is delivered when the guard
// ends; one the run was started with ignored (nohup, a background job) ends
// nothing and is not told either. Guards nest.
class deferred_signals {
public:
    deferred_signals();
    ~deferred_signals();
    deferred_signals(const deferred_signals&) = delete;
    deferred_signals& operator=(const deferred_signals&) = delete;

private:
    alignas(8) unsigned char saved_[256];  // the signal mask to put back
    bool held_ = false;
};

// Ending the run from a thread of its own, as the Windows console's Ctrl-C
// handler does while the program's thread may be replacing a file: waits
// until no deferred_signals guard is alive and keeps new ones from
// starting; the caller then ends the process. Never returns to let a file
// step begin again. On POSIX the guard holds the ending signals back
// itself, so there is nothing to wait for.
void end_file_steps();

// True when an ending signal (one deferred_signals holds back; on Windows
// Ctrl-C, Ctrl-Break or the console's close) came and waits for the guard
// to end: long work inside a guard asks this to stop early.
bool ending_signal_pending();

}  // namespace platform
