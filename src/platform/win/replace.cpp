// Replacing a file whole on Windows: a temporary file in the target's
// folder, flushed to disk and moved over the target in one step
// (MoveFileExW replaces an existing file, which plain rename refuses to);
// in place where the folder takes no new file.
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "platform/replace_parts.h"
#include "platform/win/wide.h"

namespace platform {

namespace replace_parts {

namespace {

using win::wide;
using win::wide_path;

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// The disk ignores case, and so does the match.
bool begins_with(const std::string& name, const std::string& stem) {
    return name.size() >= stem.size() && CompareStringOrdinal(wide(name.substr(0, stem.size())).c_str(), -1,
                                                              wide(stem).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// An attempt number.
bool temp_tail(const std::string& tail) { return all_digits(tail) && tail.size() <= 3; }

bool running(long pid) {
    if (pid <= 0 || DWORD(pid) == GetCurrentProcessId()) return false;
    HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!p) return GetLastError() == ERROR_ACCESS_DENIED;  // someone else's, still there
    const bool alive = WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
    CloseHandle(p);
    return alive;
}

bool written_lately(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide_path(path).c_str(), GetFileExInfoStandard, &data)) return false;
    FILETIME now_ft;
    GetSystemTimeAsFileTime(&now_ft);
    const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // A minute, in the 100 ns ticks of file times; a time ahead of the
    // clock (another machine's) counts as lately.
    constexpr uint64_t minute = 60ull * 10'000'000ull;
    return ticks(data.ftLastWriteTime) + minute > ticks(now_ft);
}

unsigned long own_process_id() { return GetCurrentProcessId(); }

int create_new(const std::string& path, unsigned /*mode*/, file& out) {
    // Shared for deleting: the move may take the name while it is open.
    HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        out = file{reinterpret_cast<intptr_t>(h)};
        return 0;
    }
    const DWORD e = GetLastError();
    return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? EEXIST : win::errno_of(e);
}

namespace {

// Writes and closes the temporary file; id is left with its identity.
int fill(file& f, const void* data, size_t n, file_id& id) {
    int e = write_all(f, data, n);
    if (!e) e = sync_file(f);  // FlushFileBuffers: on disk before the move
    id = id_of_open(f);
    f.close();
    return e;
}

replace_result rewrite_in_place(const std::string& target, const void* data, size_t n) {
    file f;
    if (int e = open_for_writing(target, f)) return failed(target, e);
    return rewrite_open_file(f, target, data, n);
}

}  // namespace

replace_result replace_resolved(const std::string& target, const void* data, size_t n, const replace_options& options) {
    using win::wide;
    using win::wide_path;
    const DWORD a = GetFileAttributesW(wide_path(target).c_str());
    const bool exists = a != INVALID_FILE_ATTRIBUTES;
    if (!exists) {
        const DWORD e = GetLastError();
        if (e != ERROR_FILE_NOT_FOUND) return failed(target, win::errno_of(e));
    } else {
        if (a & FILE_ATTRIBUTE_REPARSE_POINT) return refused(target, error_link);
        if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return refused(target, error_not_regular);
        // The read-only attribute was set on purpose.
        if (a & FILE_ATTRIBUTE_READONLY) return refused(target, error_read_only);
        path_info info;
        if (look_at(target, info) == 0 && info.kind != file_kind::regular) return refused(target, error_not_regular);
        if (options.only_own && info.owner != file_owner::user) return refused(target, error_not_own);
    }

    file f;
    std::string name;
    if (int e = create_replacement(target, 0666, f, name)) {
        // The folder takes no new file; the old one may still be writable.
        if (access_refused(e) && exists && options.in_place_when_folder_is_closed)
            return rewrite_in_place(target, data, n);
        return failed(target, e);
    }
    file_id id;
    if (int e = fill(f, data, n, id)) {
        DeleteFileW(wide_path(name).c_str());
        return failed(target, e);  // the disk said no: the old file stays
    }
    if (int e = rename_file(name, target)) {
        DeleteFileW(wide_path(name).c_str());
        return failed(target, e);
    }
    return succeeded(target, false, id);
}

}  // namespace replace_parts

// The name a link (reparse point) finally leads to; a name that is no
// link stays as it is. Links carry no owner that matters here: the user's.
int follow_links(const std::string& path, std::string& target, file_owner& owner) {
    using win::wide_path;
    target = path;
    owner = file_owner::user;
    const DWORD a = GetFileAttributesW(wide_path(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return 0;
    HANDLE h = CreateFileW(wide_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win::last_error();  // a dangling link: nothing to replace through it
    wchar_t buf[32768];
    const DWORD n = GetFinalPathNameByHandleW(h, buf, DWORD(sizeof buf / sizeof buf[0]), FILE_NAME_NORMALIZED);
    const int e = n == 0 || n >= sizeof buf / sizeof buf[0] ? win::last_error() : 0;
    CloseHandle(h);
    if (e) return e;
    target = win::narrow(std::wstring(buf, n));
    return 0;
}

namespace {

// Where a path's first folder that can be made begins: after its root, be
// it a drive (C: or C:\), a network share (\\server\share\) or either of
// them behind the long-path prefix (\\?\C:\ or \\?\UNC\server\share\).
size_t root_length(const std::string& path) {
    using replace_parts::is_separator;
    size_t at = 0;
    // Past n more separators from at: the end of a share's server and name.
    auto past_parts = [&path](size_t from, int n) {
        size_t i = from;
        for (; i < path.size() && n > 0; ++i)
            if (is_separator(path[i])) --n;
        return i;
    };
    if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && path[2] == '?' && is_separator(path[3])) {
        at = 4;
        if (path.compare(at, 4, "UNC\\") == 0 || path.compare(at, 4, "UNC/") == 0) return past_parts(at + 4, 2);
    } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        return past_parts(2, 2);
    }
    if (path.size() >= at + 2 && path[at + 1] == ':') at += 2;
    while (at < path.size() && is_separator(path[at])) ++at;
    return at;
}

}  // namespace

// Windows makes no file without a name: a named one, after the ones that
// killed runs left.
int create_unnamed_replacement(const std::string& target, unsigned mode, file& out, std::string& name) {
    remove_stale_replacements(target);
    return create_replacement(target, mode, out, name);
}

int name_replacement(const file&, const std::string&, std::string&) { return EINVAL; }

int make_folders(const std::string& path, unsigned /*mode*/) {
    using replace_parts::is_separator;
    using win::wide_path;
    if (path.empty()) return ENOENT;
    // Each level below the root, from the top; the ones already there are
    // passed by.
    for (size_t at = root_length(path);; ++at) {
        at = path.find_first_of("/\\", at);
        const std::string level = path.substr(0, at);
        if (!level.empty() && !is_separator(level.back()) && !CreateDirectoryW(wide_path(level).c_str(), nullptr)) {
            const DWORD e = GetLastError();
            const DWORD a = GetFileAttributesW(wide_path(level).c_str());
            if (e != ERROR_ALREADY_EXISTS || a == INVALID_FILE_ATTRIBUTES) return win::errno_of(e);
            if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return ENOTDIR;
        }
        if (at == std::string::npos) return 0;
    }
}

}  // namespace platform
