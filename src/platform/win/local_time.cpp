// Local time on Windows. The C runtime keeps a zone of its own: it reads TZ
// when that is set (a Cygwin or MSYS shell passes one on), which the system
// does not. The system's own calls tell the local time here, with the
// zone's rules for summer time; the C runtime is set to UTC once, so that its
// local time of the result reads the system's local time.
#include <windows.h>

#include <cstdlib>
#include <ctime>

#include "platform/local_time.h"

namespace platform {

namespace {

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void c_runtime_in_utc() {
    static const bool done = [] {
        _putenv("TZ=UTC0");
        _tzset();
        return true;
    }();
    (void)done;
}

}  // namespace

time_t time_for_c_runtime(int64_t seconds) {
    c_runtime_in_utc();
    // 100 ns steps since 1601.
    const int64_t ticks = (seconds + 11644473600LL) * 10000000LL;
    if (ticks < 0) return time_t(seconds);
    FILETIME utc_file;
    utc_file.dwLowDateTime = DWORD(uint64_t(ticks) & 0xFFFFFFFFu);
    utc_file.dwHighDateTime = DWORD(uint64_t(ticks) >> 32);
    SYSTEMTIME utc, local;
    // The zone the system is set to, summer time as its rules have it on
    // that day.
    if (!FileTimeToSystemTime(&utc_file, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return time_t(seconds);
    return time_t(days_from_civil(local.wYear, local.wMonth, local.wDay) * 86400 + local.wHour * 3600 +
                  local.wMinute * 60 + local.wSecond);
}

}  // namespace platform
