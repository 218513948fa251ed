// Files on Windows: open, read, write, identity, temporary names. Every
// file is a handle of the system's own (CreateFileW), so nothing goes
// through the C runtime's text mode, which turns LF into CR LF and stops
// reading at 0x1A.
#include <windows.h>

#include <aclapi.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/win/wide.h"

namespace platform {

namespace {

using win::last_error;
using win::wide;
using win::wide_path;

HANDLE handle_of(const file& f) { return reinterpret_cast<HANDLE>(f.handle()); }

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The volume's serial number and the file's index on it: what names one
// file whatever the spelling of its path (letter case, short names, hard
// links). The C runtime's stat gives inode 0 for every file here.
file_id id_of(const BY_HANDLE_FILE_INFORMATION& info) {
    file_id id;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.known = true;
    return id;
}

// Seconds since 1970 of a file time (100 ns steps since 1601).
int64_t unix_seconds(const FILETIME& t) {
    const uint64_t ticks = (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return int64_t(ticks / 10000000ULL) - 11644473600LL;
}

unsigned mode_of(DWORD attributes) { return attributes & FILE_ATTRIBUTE_READONLY ? 0444u : 0666u; }

// A file on a disk, not a folder, device, pipe or link.
bool is_regular(HANDLE h, const BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileType(h) == FILE_TYPE_DISK &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

// Opens path as a handle: access 0 only asks about the file; folders open
// too (backup semantics), so that they can be told apart and refused.
HANDLE open_handle(const std::string& path, DWORD access, DWORD disposition, bool follow_link) {
    DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS;
    if (!follow_link) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    return CreateFileW(wide_path(path).c_str(), access, share_all, nullptr, disposition, flags, nullptr);
}

// The checks of a file just opened: a link where none is followed, then
// anything but a regular file.
int check_opened(HANDLE h, bool link_refused) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return GetFileType(h) == FILE_TYPE_DISK ? last_error() : error_not_regular;
    if (link_refused && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return error_link;
    return is_regular(h, info) ? 0 : error_not_regular;
}

bool folder_takes_files(const std::string& path) {
    std::string probe = path;
    if (!probe.empty() && probe.back() != '/' && probe.back() != '\\') probe += '/';
    probe += "pitcard-" + std::to_string(GetCurrentProcessId()) + ".probe";
    HANDLE h = CreateFileW(wide_path(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
    CloseHandle(h);
    return true;
}

// Whether a SID is one of the system's own: the system itself, its
// services (TrustedInstaller, which owns what Windows installs, among them)
// and the administrators, who own what an installer put under Program Files.
bool system_sid(PSID sid) {
    if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
        IsWellKnownSid(sid, WinLocalServiceSid) || IsWellKnownSid(sid, WinNetworkServiceSid))
        return true;
    const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    const SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(sid);
    return authority && std::memcmp(authority, &nt, sizeof nt) == 0 && *GetSidSubAuthorityCount(sid) >= 1 &&
           *GetSidSubAuthority(sid, 0) == SECURITY_SERVICE_ID_BASE_RID;
}

// Whether sid is the running user's: the user's own, or the owner the
// user's files get (the administrators, for an elevated administrator).
bool users_sid(PSID sid) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    bool mine = false;
    for (TOKEN_INFORMATION_CLASS which : {TokenUser, TokenOwner}) {
        DWORD size = 0;
        GetTokenInformation(token, which, nullptr, 0, &size);
        std::vector<unsigned char> buf(size ? size : 1);
        if (!size || !GetTokenInformation(token, which, buf.data(), size, &size)) continue;
        PSID own = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid
                                      : reinterpret_cast<TOKEN_OWNER*>(buf.data())->Owner;
        if (own && EqualSid(own, sid)) mine = true;
    }
    CloseHandle(token);
    return mine;
}

// Whose an open file is, by the owner the system keeps for it: the user's,
// the system's, or another user's. A file system that keeps no owners
// (FAT, some network shares) has none to tell: anyone's there is the
// user's, as the files of such a disk are whoever's uses it.
file_owner owner_of(HANDLE h) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
        ERROR_SUCCESS)
        return file_owner::user;
    file_owner whose = file_owner::user;
    if (owner && IsValidSid(owner) && !users_sid(owner))
        whose = system_sid(owner) ? file_owner::system : file_owner::other;
    LocalFree(sd);
    return whose;
}

// The same for the file at path, a link there not followed; a name that
// cannot be asked is the user's (what it leads to is asked when opened).
file_owner owner_of(const std::string& path) {
    HANDLE h = CreateFileW(wide_path(path).c_str(), READ_CONTROL, share_all, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return file_owner::user;
    const file_owner whose = owner_of(h);
    CloseHandle(h);
    return whose;
}

}  // namespace

int identity_of(const std::string& path, file_id& out) {
    out = file_id{};
    HANDLE h = open_handle(path, 0, OPEN_EXISTING, true);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    const int e = ok ? 0 : last_error();
    CloseHandle(h);
    if (ok) out = id_of(info);
    return e;
}

int look_at(const std::string& path, path_info& out) {
    out = path_info{};
    HANDLE h = open_handle(path, 0, OPEN_EXISTING, false);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : win::errno_of(e);
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (!ok) {
        out.kind = file_kind::other;  // a device answers no such question
        return 0;
    }
    out.id = id_of(info);
    out.mode = mode_of(info.dwFileAttributes);
    out.names = info.nNumberOfLinks;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        out.kind = file_kind::link;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        out.kind = file_kind::folder;
    else if (type == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE))
        out.kind = file_kind::regular;
    else
        out.kind = file_kind::other;
    // A folder's read-only attribute means nothing to the system (it marks
    // special folders for the shell): whether a file can be made in it is
    // asked by making one, gone again when closed.
    out.writable =
        out.kind == file_kind::folder ? folder_takes_files(path) : !(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    if (out.kind == file_kind::regular) out.owner = owner_of(path);
    return 0;
}

int file::close() {
    if (handle_ == -1) return 0;
    const bool ok = CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
    return ok ? 0 : last_error();
}

int info_of(const file& f, file_info& out) {
    out = file_info{};
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_of(f), &info)) return last_error();
    out.id = id_of(info);
    out.regular = is_regular(handle_of(f), info);
    out.size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    out.modified = unix_seconds(info.ftLastWriteTime);
    out.mode = mode_of(info.dwFileAttributes);
    out.names = info.nNumberOfLinks;
    out.changed = int64_t((uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    out.owner = owner_of(handle_of(f));
    return 0;
}

bool others_may_write_folder_of(const std::string&) { return false; }

int open_for_reading(const std::string& path, file& out, bool follow_link) {
    out = file();
    // Opening never waits here: a pipe that is busy or a device answers at
    // once, and is refused by the check.
    HANDLE h = open_handle(path, GENERIC_READ, OPEN_EXISTING, follow_link);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    file f{reinterpret_cast<intptr_t>(h)};
    if (const int e = check_opened(h, !follow_link)) return e;
    out = std::move(f);
    return 0;
}

int open_for_writing(const std::string& path, file& out, unsigned /*mode*/) {
    out = file();
    // A folder of that name would open (backup semantics) only to be
    // refused; asked first, it is refused without being opened for writing.
    const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return error_link;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return error_not_regular;
    // The link itself is opened, never what it leads to; created when
    // missing, never emptied.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr, OPEN_ALWAYS,
                           flags, nullptr);
    // A file the user may write but not read is still written.
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        h = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_ALWAYS, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    file f{reinterpret_cast<intptr_t>(h)};
    if (const int e = check_opened(h, true)) return e;
    out = std::move(f);
    return 0;
}

int read_all(const file& f, void* data, size_t size, size_t& got) {
    got = 0;
    auto* p = static_cast<unsigned char*>(data);
    while (got < size) {
        const DWORD want = size - got > 0x40000000 ? 0x40000000 : DWORD(size - got);
        DWORD n = 0;
        if (!ReadFile(handle_of(f), p + got, want, &n, nullptr)) {
            if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) break;
            return last_error();
        }
        if (n == 0) break;
        got += n;
    }
    return 0;
}

int write_all(const file& f, const void* data, size_t size) { return write_all_to(f.handle(), data, size); }

namespace {

OVERLAPPED at_offset(uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(offset >> 32);
    return at;
}

}  // namespace

int read_at(const file& f, uint64_t offset, void* data, size_t size, size_t& got) {
    got = 0;
    auto* p = static_cast<unsigned char*>(data);
    while (got < size) {
        const DWORD want = size - got > 0x40000000 ? 0x40000000 : DWORD(size - got);
        OVERLAPPED at = at_offset(offset + got);
        DWORD n = 0;
        if (!ReadFile(handle_of(f), p + got, want, &n, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return last_error();
        }
        if (n == 0) break;
        got += n;
    }
    return 0;
}

int write_at(const file& f, uint64_t offset, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const DWORD want = size > 0x40000000 ? 0x40000000 : DWORD(size);
        OVERLAPPED at = at_offset(offset);
        DWORD n = 0;
        if (!WriteFile(handle_of(f), p, want, &n, &at)) return last_error();
        if (n == 0) return EIO;
        p += n;
        offset += n;
        size -= n;
    }
    return 0;
}

int write_all_to(intptr_t handle, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const DWORD want = size > 0x40000000 ? 0x40000000 : DWORD(size);
        DWORD n = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle), p, want, &n, nullptr)) return last_error();
        if (n == 0) return EIO;
        p += n;
        size -= n;
    }
    return 0;
}

int truncate_file(const file& f, uint64_t size) {
    // Sets the end without moving the file's position, as ftruncate does.
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = LONGLONG(size);
    return SetFileInformationByHandle(handle_of(f), FileEndOfFileInfo, &end, sizeof end) ? 0 : last_error();
}

int sync_file(const file& f) { return FlushFileBuffers(handle_of(f)) ? 0 : last_error(); }

int set_mode(const file& f, unsigned mode) {
    // Windows keeps one permission of this kind: read-only, when nobody may write.
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(handle_of(f), FileBasicInfo, &basic, sizeof basic)) return last_error();
    DWORD attributes = basic.FileAttributes;
    if (mode & 0222)
        attributes &= ~DWORD(FILE_ATTRIBUTE_READONLY);
    else
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == basic.FileAttributes) return 0;
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle_of(f), FileBasicInfo, &basic, sizeof basic) ? 0 : last_error();
}

namespace {

// Why a move onto to was refused: Windows says "access denied" also when
// another program holds the file open (an editor, a ZIP viewer), which is
// then told as what it is. Asked by opening the file to remove it, which
// such a program's sharing refuses.
int refusal_at(const std::string& to, DWORD error) {
    if (error != ERROR_ACCESS_DENIED) return win::errno_of(error);
    HANDLE h = CreateFileW(wide_path(to).c_str(), DELETE, share_all, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return win::errno_of(error);
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? win::windows_error(ERROR_SHARING_VIOLATION)
                                                     : win::errno_of(error);
}

}  // namespace

int rename_file(const std::string& from, const std::string& to) {
    // Replaces what had the name (plain rename refuses to here), and
    // returns only once the move is on disk.
    if (MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return refusal_at(to, GetLastError());
}

// A move that must not replace is, on some file systems, a look at the
// name and then a rename that replaces (wine; a share served by Samba):
// two runs of two machines can both find the name free, and the later
// rename replaces the earlier run's file unseen. A hard link is made only
// where the name is free, on the server's own file system, so the name is
// linked and the old one removed; the move is for file systems without
// hard links (FAT) and whatever else refuses the link.
int rename_to_free_name(const std::string& from, const std::string& to) {
    const std::wstring wide_from = wide_path(from), wide_to = wide_path(to);
    if (CreateHardLinkW(wide_to.c_str(), wide_from.c_str(), nullptr)) {
        // Left behind only where the system refuses to remove it: the
        // sweep of the next run that writes there clears it.
        DeleteFileW(wide_from.c_str());
        return 0;
    }
    DWORD e = GetLastError();
    if (e != ERROR_ALREADY_EXISTS && e != ERROR_FILE_EXISTS) {
        if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
        e = GetLastError();
    }
    return e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? EEXIST : win::errno_of(e);
}

int create_new_file(const std::string& path, unsigned /*mode*/, file& out) {
    out = file();
    HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? EEXIST : win::errno_of(e);
    }
    out = file{reinterpret_cast<intptr_t>(h)};
    return 0;
}

int remove_file(const std::string& path) { return DeleteFileW(wide_path(path).c_str()) ? 0 : last_error(); }

// The move above was written through: the folder's entry is on disk.
void sync_folder_of(const std::string&) {}

}  // namespace platform
