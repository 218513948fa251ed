// Where the user's settings live on POSIX systems: the XDG base directory
// rules for the configuration folder, in the home folder the environment
// or the user database names.
#include <limits.h>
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

// An absolute path with each ".." taken as the system takes it: the folder
// above the one the parts before it lead to, links followed, so that
// "/b/link/../cfg" with link leading to /b/real/x is /b/real/cfg. Only
// where the parts before a ".." lead nowhere yet (a folder still to make)
// is it taken off with the part before it, by name; and "." and doubled
// separators go as plain_path has them go.
std::string system_resolution(const std::string& path) {
    std::string out = "/";
    size_t at = 1;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part != "..") {
            if (out.size() > 1) out += '/';
            out += part;
            continue;
        }
        if (char* real = ::realpath(out.c_str(), nullptr)) {
            out = real;
            std::free(real);
        }
        const size_t slash = out.rfind('/');
        out.erase(slash == 0 ? 1 : slash);
    }
    return out;
}

}  // namespace

std::string user_config_folder() {
    // A relative value is no folder of anyone's in particular: ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return system_resolution(xdg);
    const char* home = std::getenv("HOME");
    const std::string folder = home && home[0] == '/' ? std::string(home) : home_from_user_database();
    if (folder.empty()) return {};
    return system_resolution(folder + "/.config");
}

}  // namespace platform
