// Holding back the ending signals while a file is replaced (POSIX).
#include <signal.h>

#include <cstring>
#include <initializer_list>

#include "platform/signals.h"

namespace platform {

static_assert(sizeof(sigset_t) <= 256, "the saved mask must fit deferred_signals");

#if defined(NSIG)
constexpr int signal_slots = NSIG;
#else
constexpr int signal_slots = 65;
#endif

std::vector<int> ending_signals() {
    // clang-format off
    std::vector<int> list = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
                             SIGSYS,
#if defined(__linux__)  // elsewhere these are ignored by default, or absent
                             SIGIO, SIGPWR, SIGSTKFLT,
#endif
#if defined(SIGEMT)
                             SIGEMT,
#endif
    };
    // clang-format on
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int s = SIGRTMIN; s <= SIGRTMAX && s < signal_slots; ++s) list.push_back(s);
#endif
    return list;
}

namespace {

// The guard's state. The handler only sets `arrived`; the rest changes
// only with every ending signal blocked.
volatile sig_atomic_t arrived = 0;  // the ending signal that came while guarded, or 0
int depth = 0;                      // guards alive
struct sigaction before[signal_slots];
bool caught[signal_slots];

void note_arrival(int signo) { arrived = signo; }

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : ending_signals()) sigaddset(&set, s);
    return set;
}

}  // namespace

// The outermost guard catches every ending signal the run has not left
// ignored (as nohup, or a shell for a background job, asks: such a signal
// ends nothing, so it stops nothing either), notes it and lets the work go
// on; the last guard to end puts the handlers back and raises the signal
// again for them. The handlers change with the signals blocked, so none
// falls between the old handler and the new one.
deferred_signals::deferred_signals() {
    if (depth++ > 0) return;
    const sigset_t set = ending_set();
    sigset_t old;
    held_ = ::sigprocmask(SIG_BLOCK, &set, &old) == 0;
    if (held_) std::memcpy(saved_, &old, sizeof old);
    arrived = 0;
    for (int s : ending_signals()) {
        caught[s] = false;
        if (::sigaction(s, nullptr, &before[s]) != 0) continue;
        if (!(before[s].sa_flags & SA_SIGINFO) && before[s].sa_handler == SIG_IGN) continue;  // ignored stays ignored
        struct sigaction note {};
        note.sa_handler = note_arrival;
        note.sa_mask = set;
        note.sa_flags = SA_RESTART;
        caught[s] = ::sigaction(s, &note, nullptr) == 0;
    }
    if (held_) ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

deferred_signals::~deferred_signals() {
    if (--depth > 0) return;
    const sigset_t set = ending_set();
    sigset_t old;
    const bool blocked = ::sigprocmask(SIG_BLOCK, &set, &old) == 0;
    if (held_) std::memcpy(&old, saved_, sizeof old);
    for (int s : ending_signals())
        if (caught[s]) ::sigaction(s, &before[s], nullptr);
    const int came = arrived;
    arrived = 0;
    // Waits while blocked; whatever handler was there before gets it here,
    // before this returns.
    if (came) ::raise(came);
    if (blocked) ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool ending_signal_pending() { return arrived != 0; }

// One thread, and an ending signal waits for the guard: no guard is alive
// when the run ends.
void end_file_steps() {}

}  // namespace platform
