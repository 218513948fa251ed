// Folder listings on Windows.
#include <windows.h>

#include <cerrno>
#include <new>

#include "platform/folder_listing.h"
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

int read_folder(const std::string& path, folder_reader& reader) {
    // "C:" is the current folder of drive C, "C:/" its root: the wildcard
    // goes straight after a drive or a separator.
    std::wstring folder = win::wide_path(path.empty() ? std::string(".") : path);
    const wchar_t last = folder.back();
    if (last != L'/' && last != L'\\' && last != L':') folder += L'\\';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND ? 0 : win::errno_of(e);  // an empty drive root has no entries at all
    }
    int error = 0;
    try {
        do {
            const wchar_t* n = found.cFileName;
            if (n[0] == L'.' && (!n[1] || (n[1] == L'.' && !n[2]))) continue;
            const std::string name = win::narrow(n);
            if (!reader.wants(name.c_str())) continue;
            // Normal files only: no folders, hidden or system files, devices.
            const DWORD a = found.dwFileAttributes;
            bool regular = !(
                a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE));
            if (regular && (a & FILE_ATTRIBUTE_REPARSE_POINT)) regular = leads_to_regular(folder + n);
            reader.take(name.c_str(), regular);
        } while (FindNextFileW(search, &found));
        const DWORD e = GetLastError();
        if (e != ERROR_NO_MORE_FILES) error = win::errno_of(e);
    } catch (const std::bad_alloc&) {
        // Out of memory part way: the reader keeps what it took so far.
        error = 0;
    }
    FindClose(search);
    return error;
}

}  // namespace platform
