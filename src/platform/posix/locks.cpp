// Taking turns on a file between runs (POSIX): flock, which belongs to the
// open file and so holds against every other open of it, in this process
// or another, and goes with the last descriptor of that open.
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

int try_lock(const file& f) {
    for (;;) {
        if (::flock(int(f.handle()), LOCK_EX | LOCK_NB) == 0) return 0;
        switch (errno) {
            case EINTR: continue;
            case EWOULDBLOCK: return error_locked;
            // A file system that keeps no locks: nothing to take turns on.
            case ENOLCK:
            case EOPNOTSUPP:
            case EINVAL: return 0;
            default: return errno;
        }
    }
}

void unlock(const file& f) { ::flock(int(f.handle()), LOCK_UN); }

void pause_ms(unsigned ms) {
    timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

bool error_output_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace platform
