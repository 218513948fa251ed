// Taking turns on a file between runs (POSIX): flock on a second
// descriptor of the open file, so the lock, which belongs to that open
// file, stays when the caller closes its own descriptor, holds against
// every other open of the file in this process or another, and goes with
// the process. And the pause between tries.
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/turns.h"

namespace platform {

int file_turn::try_take(const file& f) {
    release();
    const int fd = ::fcntl(int(f.handle()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return errno;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        const int e = errno;
        if (e == EINTR) continue;
        ::close(fd);
        // A file system that keeps no locks: no turn to be had there.
        if (e == ENOLCK || e == EOPNOTSUPP || e == EINVAL) return error_no_locks;
        return e == EWOULDBLOCK ? error_locked : e;
    }
    handle_ = fd;
    return 0;
}

void file_turn::release() {
    if (handle_ == -1) return;
    // Unlocked first: the caller's descriptor may still hold the open file.
    ::flock(int(handle_), LOCK_UN);
    ::close(int(handle_));
    handle_ = -1;
}

void pause_ms(unsigned ms) {
    timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
