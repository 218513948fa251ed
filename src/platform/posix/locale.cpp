// The user's locale on POSIX systems: the one the environment names.
#include <stdlib.h>

#include <clocale>
#include <cstdlib>

#include "platform/locale.h"

namespace platform {

void use_user_locale() { std::setlocale(LC_CTYPE, ""); }

// Without TZ the C library looks at /etc/localtime again for every time it
// converts (the archive's reading converts one per entry); named, the zone
// is read once. It is the zone the system would have used.
void read_time_zone_once() {
    if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace platform
