// The user's locale on POSIX systems: the one the environment names.
#include <clocale>

#include "platform/locale.h"

namespace platform {

void use_user_locale() { std::setlocale(LC_CTYPE, ""); }

}  // namespace platform
