// Local time on POSIX systems: the C library's is the system's own (TZ
// included, which is how these systems are told a zone).
#include "platform/local_time.h"

namespace platform {

time_t time_for_c_runtime(int64_t seconds) { return time_t(seconds); }

}  // namespace platform
