// Updating a file between runs (locks.cpp in posix/ and win/). Runs that
// update one file (read it, write a new one, rename that over it) take
// turns: each takes a turn on the open old file and holds it until the new
// one has its name. A turn belongs to the file itself, not to its name, so
// a run that got its turn on a file replaced meanwhile sees that by the
// name's identity and starts again. It goes when the object goes, or when
// the process ends in any way. The turn holds no open file of its own on
// the old one's name (Windows renames over no open file), so the old file
// may be closed before the rename.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace platform {

class file_turn {
public:
    file_turn() = default;
    ~file_turn() { release(); }
    file_turn(const file_turn&) = delete;
    file_turn& operator=(const file_turn&) = delete;

    // Takes the turn on the file f is open on, without waiting: 0,
    // error_locked when another run (or another turn in this one) holds
    // it, error_no_locks on a file system that keeps no locks, or the
    // system's error.
    int try_take(const file& f);
    bool held() const { return handle_ != -1; }
    void release();

private:
    intptr_t handle_ = -1;  // POSIX: a second descriptor holding the lock; Windows: a named mutex
    std::string name_;      // Windows: that mutex's name
};

// Waits about ms milliseconds (between tries of the lock).
void pause_ms(unsigned ms);

}  // namespace platform
