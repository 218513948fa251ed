#include "platform/win/wide.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/system_errors.h"

namespace platform::win {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& utf16) {
    if (utf16.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string narrow(const wchar_t* utf16) { return utf16 ? narrow(std::wstring(utf16)) : std::string(); }

namespace {

// Windows codes are carried below the program's own error codes.
constexpr int windows_error_base = -100000;

bool is_separator(wchar_t c) { return c == L'/' || c == L'\\'; }

}  // namespace

std::wstring wide_path(const std::string& utf8) {
    std::wstring path = wide(utf8);
    // \\?\ (or //?/, as the program's own '/' makes it): every later '/' is
    // a name character to the system, so the program's '/' go back to '\'.
    if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && path[2] == L'?' &&
        is_separator(path[3])) {
        for (wchar_t& c : path)
            if (c == L'/') c = L'\\';
        return path;
    }
    // Short enough for every call (a folder's limit is 248, its files' 260),
    // counted on the full path a relative one stands for.
    constexpr size_t limit = 248;
    const bool absolute = (path.size() >= 3 && path[1] == L':' && is_separator(path[2])) ||
                          (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]));
    if (absolute && path.size() < limit) return path;
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return path;
    full.resize(got);
    if (full.size() < limit && path.size() < limit) return path;
    // The full path: C:\..., or \\server\share\... for a network one.
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\' &&
        (full.size() < 3 || (full[2] != L'?' && full[2] != L'.')))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return full;
}

int windows_error(unsigned long code) { return windows_error_base - int(code & 0x3fffffff); }

unsigned long windows_code_of(int error) {
    return error <= windows_error_base ? static_cast<unsigned long>(windows_error_base - error) : 0;
}

int errno_of(unsigned long e) {
    switch (e) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NO_MORE_FILES: return ENOENT;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    // Access denied, a file in use, a name or a network path Windows does
    // not take and the rest: in Windows' own words.
    default: return windows_error(e);
    }
}

std::string windows_error_text(unsigned long code) {
    switch (code) {
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return "used by another program";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return "not a valid file name";
    case ERROR_DIRECTORY: return "not a valid folder name";
    case ERROR_FILENAME_EXCED_RANGE: return "the path is too long";
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_REM_NOT_LIST:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE: return "the network path cannot be reached";
    case ERROR_CANT_RESOLVE_FILENAME: return "the name leads through too many links";
    default: break;
    }
    // The system's message table, in the user's language, without its line end.
    wchar_t* text = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = n && text ? narrow(std::wstring(text, n)) : std::string();
    if (text) LocalFree(text);
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    // A message of several lines is one line here, as an outcome line is.
    for (char& c : words)
        if (c == '\r' || c == '\n') c = ' ';
    if (words.empty()) words = "Windows error " + std::to_string(code);
    return words;
}

int last_error() { return errno_of(GetLastError()); }

}  // namespace platform::win

namespace platform {

bool access_refused(int error) {
    switch (win::windows_code_of(error)) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return true;
    default: return error == EACCES;
    }
}

std::string system_error_text(int error) {
    if (const unsigned long code = win::windows_code_of(error)) return win::windows_error_text(code);
    // The C runtime's words; it has none for some numbers it defines.
    const char* words = std::strerror(error);
    if (words && std::strncmp(words, "Unknown error", 13) != 0) return words;
    return "error " + std::to_string(error);
}

}  // namespace platform
