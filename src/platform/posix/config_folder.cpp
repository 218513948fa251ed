// Where the user's settings live on POSIX systems: the XDG base directory
// rules for the configuration folder, in the home folder the environment
// or the user database names.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/config_folder.h"
#include "platform/paths.h"

namespace platform {

namespace {

// The home folder in the user's entry in the user database; empty when
// there is none or it names no absolute path.
std::string home_from_user_database() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size_t(size > 0 ? size : 16384));
    passwd entry;
    passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buf.data(), buf.size(), &found) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    if (!found || !found->pw_dir || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
}

}  // namespace

std::string user_config_folder() {
    // A relative value is no folder of anyone's in particular: ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return plain_path(xdg);
    const char* home = std::getenv("HOME");
    const std::string folder = home && home[0] == '/' ? std::string(home) : home_from_user_database();
    if (folder.empty()) return {};
    return plain_path(folder + "/.config");
}

}  // namespace platform
