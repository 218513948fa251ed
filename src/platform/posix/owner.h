// Whose a file is on POSIX systems, from what stat says of it.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform::posix {

// The running user's; root's when no one but root may write it (an
// install); anyone else's otherwise, root's files others may write among
// them, since anyone may have put their contents there.
inline file_owner owner_of(const struct stat& st) {
    if (st.st_uid == geteuid()) return file_owner::user;
    if (st.st_uid == 0 && (st.st_mode & 022) == 0) return file_owner::system;
    return file_owner::other;
}

}  // namespace platform::posix
