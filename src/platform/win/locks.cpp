// Taking turns on a file between runs (Windows): a named mutex for the
// file's identity (its volume and its index there), so the turn holds no
// handle of the file, over which no rename could go. The system hands a
// mutex whose owner ended to the next one waiting (WAIT_ABANDONED), so a
// killed run gives its turn back. And the pause between tries.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/turns.h"
#include "platform/win/wide.h"

namespace platform {

namespace {

// A mutex lets the thread that owns it in again; the turns this process
// holds are kept here, so that a second one on the same file is refused as
// another run's would be.
struct held_turns {
    std::mutex guard;
    std::set<std::string> names;
};
held_turns& turns_held() {
    static held_turns turns;
    return turns;
}

void forget(const std::string& name) {
    std::lock_guard<std::mutex> lock(turns_held().guard);
    turns_held().names.erase(name);
}

}  // namespace

int file_turn::try_take(const file& f) {
    release();
    file_info info;
    if (const int e = info_of(f, info)) return e;
    char name[96];
    std::snprintf(name, sizeof name, "Local\\pitcard-turn-%llx-%llx", static_cast<unsigned long long>(info.id.device),
                  static_cast<unsigned long long>(info.id.inode));
    {
        std::lock_guard<std::mutex> lock(turns_held().guard);
        if (!turns_held().names.insert(name).second) return error_locked;
    }
    HANDLE m = CreateMutexW(nullptr, FALSE, win::wide(name).c_str());
    const DWORD got = m ? WaitForSingleObject(m, 0) : WAIT_FAILED;
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
        const int e = got == WAIT_TIMEOUT ? error_locked : win::last_error();
        if (m) CloseHandle(m);
        forget(name);
        return e;
    }
    handle_ = reinterpret_cast<intptr_t>(m);
    name_ = name;
    return 0;
}

void file_turn::release() {
    if (handle_ == -1) return;
    HANDLE m = reinterpret_cast<HANDLE>(handle_);
    ReleaseMutex(m);
    CloseHandle(m);
    handle_ = -1;
    forget(name_);
}

void pause_ms(unsigned ms) { Sleep(ms); }

}  // namespace platform
