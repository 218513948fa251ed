// Where the user's settings live on Windows: the roaming application data
// folder, %APPDATA%.
#include <windows.h>

#include "platform/config_folder.h"
#include "platform/paths.h"
#include "platform/win/wide.h"

namespace platform {

std::string user_config_folder() {
    wchar_t buf[32768];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", buf, DWORD(sizeof buf / sizeof buf[0]));
    if (n == 0 || n >= sizeof buf / sizeof buf[0]) return {};
    std::string folder = win::narrow(std::wstring(buf, n));
    // Only a full path with its drive (or a network share) is anyone's folder.
    const bool absolute = (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/')) ||
                          (folder.size() >= 2 && folder[0] == '\\' && folder[1] == '\\');
    if (!absolute) return {};
    return plain_path(folder);
}

}  // namespace platform
