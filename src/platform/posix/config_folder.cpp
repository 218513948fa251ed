// Where the user's settings live on POSIX systems: the XDG base directory
// rules for the configuration folder.
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

std::string user_config_folder() {
    // A relative value is no folder of anyone's in particular: ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.config";
    return {};
}

}  // namespace platform
