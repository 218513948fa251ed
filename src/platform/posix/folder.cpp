// Folder listings on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/platform.h"

namespace platform {

namespace {

// A regular file, or a link that leads to one; folders, devices, sockets,
// pipes and dangling links are not. The entry's type saves a look at the
// file where the file system gives it.
bool leads_to_regular(int dir_fd, const dirent& e) {
#ifdef DT_REG
    if (e.d_type == DT_REG) return true;
    if (e.d_type != DT_LNK && e.d_type != DT_UNKNOWN) return false;
#endif
    struct stat st;
    return ::fstatat(dir_fd, e.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// Calls take(dir_fd, entry) for each entry of the folder but "." and "..".
// 0, the error number, or ENOMEM when memory ran out part way (what was
// taken so far stays taken).
template <class Take>
int each_entry(const std::string& path, Take take) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return errno;
    const int dir_fd = ::dirfd(dir);
    int error = 0;
    try {
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(dir);
            if (!e) {
                error = errno;
                break;
            }
            if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]))) continue;
            take(dir_fd, *e);
        }
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    ::closedir(dir);
    return error;
}

}  // namespace

int list_folder(const std::string& path, std::vector<folder_entry>& out) {
    out.clear();
    const int error = each_entry(path, [&](int dir_fd, const dirent& e) {
        out.push_back(folder_entry{e.d_name, leads_to_regular(dir_fd, e)});
    });
    // Out of memory part way: the listing holds what was read so far.
    return error == ENOMEM ? 0 : error;
}

int names_beginning_with(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
    out.clear();
    return each_entry(folder, [&](int, const dirent& e) {
        if (std::strncmp(e.d_name, prefix.c_str(), prefix.size()) == 0) out.emplace_back(e.d_name);
    });
}

}  // namespace platform
