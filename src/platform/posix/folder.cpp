// Folder listings on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "platform/folder_listing.h"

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

}  // namespace

int read_folder(const std::string& path, folder_reader& reader) {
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
            if (reader.wants(e->d_name)) reader.take(e->d_name, leads_to_regular(dir_fd, *e));
        }
    } catch (const std::bad_alloc&) {
        // Out of memory part way: the reader keeps what it took so far.
        error = ENOMEM;
    }
    ::closedir(dir);
    return error == ENOMEM ? 0 : error;
}

}  // namespace platform
