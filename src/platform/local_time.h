// Local time as the system tells it (local_time.cpp in posix/ and win/),
// for the times the archive library stamps its entries with.
#pragma once
#include <cstdint>
#include <ctime>

namespace platform {

// The time_t that the C runtime's local time (localtime, mktime: what the
// archive library stamps its entries with) turns into the system's own
// local time of seconds (since 1970, UTC). POSIX: seconds themselves, as
// the C library's zone is the system's. Windows, whose C runtime takes a
// zone of its own from TZ: the system's local time of seconds, counted as
// UTC, with the C runtime's zone set to UTC.
time_t time_for_c_runtime(int64_t seconds);

}  // namespace platform
