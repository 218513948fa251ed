// The errors of the operating-system seam. Every call of the seam returns
// its error as an int: 0 for success, an errno value from the system, or
// one of the program's own codes below; error_text gives its words. No
// call throws.
#pragma once
#include <string>

namespace platform {

// Errors of the program's own, beside the system's errno values.
constexpr int error_not_regular = -1001;  // a folder, pipe, device or socket stands there
constexpr int error_link = -1002;         // a symbolic link stands there and is not followed
constexpr int error_short = -1003;        // the file ended before the bytes asked for
constexpr int error_not_own = -1006;      // another user's file (or a link of theirs), not used
// A file with more than one name, in a folder others may write: anyone
// there may have made that name for a file of the user's, so it is not
// taken as the user's own (platform/files.h, second_name_refusal).
constexpr int error_second_name = -1007;
// A file without write permission for the user, left alone on purpose.
constexpr int error_read_only = -1004;
// Another run holds the turn (platform/turns.h).
constexpr int error_locked = -1005;
// The file system keeps no locks (a network file system without its lock
// service): no turn can be taken on its files.
constexpr int error_no_locks = -1008;
// The file system cannot give a file a name only where that name is free
// (no hard links, no rename that refuses to replace): see
// rename_to_free_name in platform/files.h.
constexpr int error_no_free_name = -1009;

// The words for an error: the system's text, or the program's own. On
// Windows an error without an errno value of the same sense (access denied,
// a file used by another program, a name or network path Windows does not
// take) keeps its Windows code, and its words are Windows'.
std::string error_text(int error);
// Whether an error says the file may not be had, now or by this user:
// EACCES, and on Windows access denied and a file that another program
// holds open (a moment later it may be free).
bool access_refused(int error);
// The words for a file the program will not replace, for the refusals
// (error_link, error_not_regular, error_read_only, error_not_own,
// error_second_name): what stands there and
// that it is left as it is. Other errors as error_text.
std::string left_alone_text(int error);

}  // namespace platform
