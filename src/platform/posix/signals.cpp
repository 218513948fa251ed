// Holding back the ending signals while a file is replaced (POSIX).
#include <signal.h>

#include <cstring>
#include <initializer_list>

#include "platform/signals.h"

namespace platform {

static_assert(sizeof(sigset_t) <= 256, "the saved mask must fit deferred_signals");

namespace {

// Every signal whose default ends the program, the real-time ones
// included; not the faults an instruction raises, which cannot wait, and
// not those that stop, continue or only tell (job control, a child, a
// resize), which end nothing.
sigset_t ending_signals() {
    sigset_t set;
    sigfillset(&set);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD, SIGWINCH, SIGURG})
        sigdelset(&set, s);
    return set;
}

}  // namespace

deferred_signals::deferred_signals() {
    sigset_t hold = ending_signals();
    sigset_t old;
    held_ = ::sigprocmask(SIG_BLOCK, &hold, &old) == 0;
    if (held_) std::memcpy(saved_, &old, sizeof old);
}

deferred_signals::~deferred_signals() {
    if (!held_) return;
    sigset_t old;
    std::memcpy(&old, saved_, sizeof old);
    // Whatever came meanwhile is delivered here, before this returns.
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool ending_signal_pending() {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    const sigset_t ending = ending_signals();
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&pending, s) == 1 && sigismember(&ending, s) == 1) return true;
    return false;
}

// One thread, and an ending signal waits for the guard: no guard is alive
// when the run ends.
void end_file_steps() {}

}  // namespace platform
