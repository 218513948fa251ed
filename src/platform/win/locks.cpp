// Taking turns on a file between runs (Windows): LockFileEx on one byte
// far past any real end of file, so that the lock keeps other updaters
// out and lets every reader of the file's bytes in. The system drops it
// with the handle.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win/wide.h"

namespace platform {

namespace {

HANDLE handle_of(const file& f) { return reinterpret_cast<HANDLE>(f.handle()); }

OVERLAPPED lock_byte() {
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    return at;
}

}  // namespace

int try_lock(const file& f) {
    OVERLAPPED at = lock_byte();
    if (LockFileEx(handle_of(f), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 0;
    const DWORD e = GetLastError();
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return error_locked;
    // A file system that keeps no locks: nothing to take turns on.
    if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION) return 0;
    return win::errno_of(e);
}

void unlock(const file& f) {
    OVERLAPPED at = lock_byte();
    UnlockFileEx(handle_of(f), 0, 1, 0, &at);
}

void pause_ms(unsigned ms) { Sleep(ms); }

bool error_output_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace platform
