// The user's locale on Windows: the console's OEM code page (".OCP"), in
// which the console shows the bytes the program writes.
#include <clocale>

#include "platform/locale.h"

namespace platform {

void use_user_locale() { std::setlocale(LC_CTYPE, ".OCP"); }

void read_time_zone_once() {}

}  // namespace platform
