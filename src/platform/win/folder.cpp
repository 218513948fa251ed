// Folder listings on Windows.
#include <windows.h>

#include <cerrno>
#include <new>

#include "platform/platform.h"
#include "platform/replace_parts.h"
#include "platform/win/wide.h"

namespace platform {

namespace {

// A link (reparse point) counts when what it leads to is a regular file.
bool leads_to_regular(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool regular = GetFileInformationByHandle(h, &info) && GetFileType(h) == FILE_TYPE_DISK &&
                         !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    CloseHandle(h);
    return regular;
}

}  // namespace

int list_folder(const std::string& path, std::vector<folder_entry>& out) {
    out.clear();
    // "C:" is the current folder of drive C, "C:/" its root: the wildcard
    // goes straight after a drive or a separator.
    std::wstring folder = win::wide(path.empty() ? std::string(".") : path);
    const wchar_t last = folder.back();
    if (last != L'/' && last != L'\\' && last != L':') folder += L'\\';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND ? 0 : win::errno_of(e);  // an empty drive root has no entries at all
    }
    int error = 0;
    try {
        do {
            const wchar_t* n = found.cFileName;
            if (n[0] == L'.' && (!n[1] || (n[1] == L'.' && !n[2]))) continue;
            // Normal files only: no folders, hidden or system files, devices.
            const DWORD a = found.dwFileAttributes;
            bool regular = !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_DEVICE));
            if (regular && (a & FILE_ATTRIBUTE_REPARSE_POINT)) regular = leads_to_regular(folder + n);
            out.push_back(folder_entry{win::narrow(n), regular});
        } while (FindNextFileW(search, &found));
        const DWORD e = GetLastError();
        if (e != ERROR_NO_MORE_FILES) error = win::errno_of(e);
    } catch (const std::bad_alloc&) {
        // Out of memory part way: the listing holds what was read so far.
        error = 0;
    }
    FindClose(search);
    return error;
}

}  // namespace platform

namespace platform {

int names_beginning_with(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
    out.clear();
    std::wstring pattern = win::wide(folder.empty() ? std::string(".") : folder);
    const wchar_t last = pattern.back();
    if (last != L'/' && last != L'\\' && last != L':') pattern += L'\\';
    // The system picks the names; a short (8.3) name or a wildcard in the
    // prefix may let others through, which the comparison then drops.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((pattern + win::wide(prefix) + L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND ? 0 : win::errno_of(e);
    }
    int error = 0;
    try {
        do {
            std::string name = win::narrow(found.cFileName);
            if (replace_parts::begins_with(name, prefix)) out.push_back(std::move(name));
        } while (FindNextFileW(search, &found));
        const DWORD e = GetLastError();
        if (e != ERROR_NO_MORE_FILES) error = win::errno_of(e);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    FindClose(search);
    return error;
}

}  // namespace platform
