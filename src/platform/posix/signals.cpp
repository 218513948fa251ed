// Holding back the ending signals while a file is replaced (POSIX).
#include <signal.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {

static_assert(sizeof(sigset_t) <= 256, "the saved mask must fit deferred_signals");

deferred_signals::deferred_signals() {
    sigset_t hold;
    sigemptyset(&hold);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU})
        sigaddset(&hold, s);
#ifdef SIGIO
    sigaddset(&hold, SIGIO);
#endif
#ifdef SIGPWR
    sigaddset(&hold, SIGPWR);
#endif
#ifdef SIGSTKFLT
    sigaddset(&hold, SIGSTKFLT);
#endif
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

}  // namespace platform
