// Taking turns on a file between runs (Windows): a lock the file system
// carries (LockFileEx), so runs in other sessions and on other machines that
// share the folder take turns too. It is held on a lock file beside the
// file, not on the file itself: Windows renames over no open file, and the
// file is replaced while the turn is held. The lock file is the file's name
// and ".lock", hidden, and stays: a file removed while others may hold it
// open could let two runs hold turns on two files of one name. A run that
// ends in any way loses its locks with it, so a killed run gives its turn
// back and nothing stale is left to recognise. And the pause between tries.
#include <windows.h>

#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/turns.h"
#include "platform/win/wide.h"

namespace platform {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name the open file has now, as the system gives it (\\?\C:\... or
// \\?\UNC\server\share\...).
int name_of_open(const file& f, std::wstring& out) {
    HANDLE h = reinterpret_cast<HANDLE>(f.handle());
    std::wstring buf(512, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, buf.data(), DWORD(buf.size()), FILE_NAME_NORMALIZED);
        if (n == 0) return win::last_error();
        if (n < buf.size()) {
            buf.resize(n);
            out = std::move(buf);
            return 0;
        }
        buf.resize(n + 1);
    }
}

// The whole file's range, as every run asks for it.
bool lock_all(HANDLE h) {
    OVERLAPPED at{};
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

void unlock_all(HANDLE h) {
    OVERLAPPED at{};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
}

}  // namespace

int file_turn::try_take(const file& f) {
    release();
    std::wstring target;
    if (const int e = name_of_open(f, target)) return e;
    const std::wstring name = target + L".lock";
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (e != ERROR_ACCESS_DENIED && e != ERROR_WRITE_PROTECT) return win::errno_of(e);
        // A folder that takes no new file: the lock goes on the file itself,
        // for as long as f stays open; nothing is renamed over it there.
        if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(f.handle()), GetCurrentProcess(), &h, 0,
                             FALSE, DUPLICATE_SAME_ACCESS))
            return win::last_error();
    }
    if (!lock_all(h)) {
        const DWORD e = GetLastError();
        CloseHandle(h);
        if (e == ERROR_LOCK_VIOLATION) return error_locked;
        // A file system (a network redirector) that keeps no locks.
        if (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION) return error_no_locks;
        return win::errno_of(e);
    }
    handle_ = reinterpret_cast<intptr_t>(h);
    return 0;
}

void file_turn::release() {
    if (handle_ == -1) return;
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    unlock_all(h);
    CloseHandle(h);
    handle_ = -1;
}

void pause_ms(unsigned ms) { Sleep(ms); }

}  // namespace platform
