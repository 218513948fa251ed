// What a test can learn of a running process from /proc, where the system
// has one (Linux). Nothing else in the tests reads /proc: a caller checks
// `known` and falls back on what it can see for itself.
#pragma once
#include <string>

struct process_view {
    bool known = false;          // false: no /proc here, or no such process
    char state = 0;              // the scheduler's letter: 'R' running, 'S' asleep, 'Z' ended ...
    long read_chars = -1;        // bytes it has read so far (rchar), -1 when not told
    long size_pages = -1;        // its address space, in pages, -1 when not told
    long peak_resident_kb = -1;  // the most memory it has held (VmHWM), -1 when not told
    std::string program;         // the file it runs, empty when not told
};

// Process pid, or this process for 0. proc is the folder to read (a test
// may point it at another to see the callers' fallbacks).
process_view look_at_process(int pid, const std::string& proc = "/proc");
