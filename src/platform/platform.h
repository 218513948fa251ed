// The operating-system seam: the few file, folder, program-path and signal
// services the program takes from the system, in standard C++ terms. The
// POSIX implementation lives in platform/posix (Linux-only calls used where
// present, plain POSIX otherwise); a Windows one goes beside it.
//
// Paths are the system's own strings (UTF-8 on POSIX; UTF-8 on Windows too,
// turned into UTF-16 at every call). Every call returns
// its error as an int: 0 for success, an errno value from the system, or
// one of the program's own codes below; error_text gives its words. No call
// throws.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Errors of the program's own, beside the system's errno values.
constexpr int error_not_regular = -1001;  // a folder, pipe, device or socket stands there
constexpr int error_link = -1002;         // a symbolic link stands there and is not followed
constexpr int error_short = -1003;        // the file ended before the bytes asked for
constexpr int error_not_own = -1006;      // another user's file (or a link of theirs), not used
// A file with more than one name, in a folder others may write: anyone
// there may have made that name for a file of the user's, so it is not
// taken as the user's own.
constexpr int error_second_name = -1007;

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
// (error_link, error_not_regular, error_read_only, error_not_own): what stands there and
// that it is left as it is. Other errors as error_text.
std::string left_alone_text(int error);

// Identity of a file on disk: two open files or paths with equal ids are
// the same file (hard links and other spellings of one name included). A
// default id names no file and equals no real one.
struct file_id {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool known = false;

    friend bool operator==(const file_id& a, const file_id& b) {
        return a.known && b.known && a.device == b.device && a.inode == b.inode;
    }
    friend bool operator!=(const file_id& a, const file_id& b) { return !(a == b); }
};

// What stands at a path, looked at without following a link.
enum class file_kind { none, regular, link, folder, other };

// Whose a file is, as far as trusting what it holds goes; ordered from the
// most trusted to the least.
enum class file_owner {
    user,    // the running user's own
    system,  // the system's (root's on POSIX) and no one else may write it:
             // an install, which every user may read but not change
    other,   // another user's, or the system's that others may write
};
// The less trusted of two owners (a link's and the file it leads to).
constexpr file_owner less_trusted(file_owner a, file_owner b) { return a > b ? a : b; }

struct path_info {
    file_kind kind = file_kind::none;
    file_id id;              // of the entry itself (a link's own id for a link)
    // The user may write to it (its own permissions, not the folder's); a
    // file with no write permission bit at all is not writable for anyone.
    bool writable = false;
    unsigned mode = 0;       // permission bits
    // Whose it is. On Windows, where files carry no owner that matters
    // here: the user's when the user may change it, the system's otherwise.
    file_owner owner = file_owner::user;
    uint64_t names = 1;      // how many names (hard links) the entry has
};

// The identity of the file a path leads to, links followed.
int identity_of(const std::string& path, file_id& out);

// Looks at path without following a link. Returns 0 also when nothing is
// there (kind none); an error only when the system cannot tell.
int look_at(const std::string& path, path_info& out);

// An open file; closed when the object goes. Move only.
class file {
public:
    file() = default;
    ~file();
    file(file&& other) noexcept;
    file& operator=(file&& other) noexcept;
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    bool is_open() const { return handle_ != -1; }
    // Closes now; gives the error the system reports on closing (a write
    // that did not reach the disk can show only here).
    int close();

    // The system's handle; only the platform implementation uses it.
    intptr_t handle() const { return handle_; }
    explicit file(intptr_t handle) : handle_(handle) {}

private:
    intptr_t handle_ = -1;
};

// What an open file is.
struct file_info {
    file_id id;
    bool regular = false;
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since 1970, UTC
    unsigned mode = 0;     // permission bits
    file_owner owner = file_owner::user;  // whose it is (the user's on Windows)
    uint64_t names = 1;    // how many names (hard links) it has
};
int info_of(const file& f, file_info& out);

// Whether users other than this one may make and remove names in the
// folder that holds path: a folder anyone or its group may write, or
// another user's (root's kept closed is not). Never on Windows, whose
// folders carry no owner that matters here.
bool others_may_write_folder_of(const std::string& path);

// The rule for a file of the user's met at path: one with more than one
// name (names, as info_of or look_at give it) in a folder others may write
// is not taken as the user's own, since another user may have made the
// name at path for it (error_second_name); 0 otherwise.
int second_name_refusal(const std::string& path, uint64_t names);

// Opens a regular file for reading. Never waits: a pipe, device, folder or
// socket of that name is refused (error_not_regular) without blocking. A
// symbolic link is followed only when follow_link; the file opened is then
// checked, so what is read is the file that passed the check.
int open_for_reading(const std::string& path, file& out, bool follow_link = true);

// Opens path for writing (and reading, where the user may) without
// following a symbolic link (error_link) and only when it is, or becomes, a
// regular file (error_not_regular); created with mode (less the user's
// mask) when missing, never emptied.
int open_for_writing(const std::string& path, file& out, unsigned mode = 0666);

// Reads up to size bytes, as many as the file holds; got says how many.
// An interrupted read is taken up again.
int read_all(const file& f, void* data, size_t size, size_t& got);
// Reads the whole file into out.
int read_whole(const file& f, std::string& out);
// Writes all size bytes; an interrupted or partial write is taken up again.
int write_all(const file& f, const void* data, size_t size);
// The same to a descriptor the program did not open (the terminal's
// output). Calls nothing but the system's write, so a signal handler may
// use it.
int write_all_to(intptr_t handle, const void* data, size_t size);
// Reads up to size bytes from offset on; got says how many (fewer only at
// the file's end). Where a sequential read then goes on is not said.
int read_at(const file& f, uint64_t offset, void* data, size_t size, size_t& got);
// Writes all size bytes at offset.
int write_at(const file& f, uint64_t offset, const void* data, size_t size);
// Cuts the file to size bytes.
int truncate_file(const file& f, uint64_t size);
// Puts the file's bytes on disk.
int sync_file(const file& f);
// Sets the file's permission bits.
int set_mode(const file& f, unsigned mode);

// Gives a file another name, replacing what had it (atomic on POSIX).
int rename_file(const std::string& from, const std::string& to);
// Gives a file another name only where that name is free: EEXIST, with
// both names left as they were, when something has it.
int rename_to_free_name(const std::string& from, const std::string& to);
// Removes a file (not a folder); a link is removed, never followed.
int remove_file(const std::string& path);
// Puts a folder's entries on disk (after a rename in it).
void sync_folder_of(const std::string& path);

// What a listing asks of its reader, entry by entry: whether it wants an
// entry, judged on the name alone, and then the wanted ones with what they
// are. Only a wanted entry may cost a look at the file.
struct folder_reader {
    virtual bool wants(const char* name) = 0;
    virtual void take(const char* name, bool regular) = 0;

protected:
    ~folder_reader() = default;
};
// Reads a folder's entries but "." and ".." in the system's order, one at a
// time, keeping none: the reader decides what to keep. A std::bad_alloc out
// of take ends the listing early, and the call succeeds.
int read_folder(const std::string& path, folder_reader& reader);

// The program's own path: the system's record of the running file where it
// keeps one (/proc/self/exe on Linux), else argv0 resolved to an absolute
// path (through PATH when it has no folder part). argv0 as given when
// neither works; "pitcard" when it is null.
std::string own_program_path(const char* argv0);
// The fallback alone: argv0 as a shell found it (a name with a slash from
// the current folder, a bare name along PATH) made absolute and free of
// links; empty when it leads to no program.
std::string program_path_from_argv0(const char* argv0);

// Lets a write past the file-size limit or into a closed pipe fail (EFBIG,
// EPIPE) instead of ending the program: SIGXFSZ and SIGPIPE ignored from
// here on, on the systems that have them (none of the two elsewhere). For
// a run without the terminal, whose backend sets the same while it holds
// the terminal.
inline void ignore_write_signals() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// The command-line words after the program's name, as the system's
// strings: argv as it stands on POSIX; on Windows the wide command line
// (names in any script arrive whole), with no wildcard expanded.
std::vector<std::string> command_words(int argc, char** argv);

// Takes the user's locale for the character type only (numbers are always
// written with a full stop): the encoding the outcome lines are written in.
// On Windows that is the console's OEM code page, the bytes the console
// shows, not the ANSI one the user's locale would name.
void use_user_locale();

// paths_have_drives: whether a letter and a colon at the start of a path
// name a drive (so "C:*" is a search of drive C), or are part of a name.
// names_lose_trailing_dots_and_spaces: whether the system drops the spaces
// and dots at the end of a file's name when it opens it ("LAP.HLA. " opens
// LAP.HLA), so a name is taken without them before anything is made of it.
#ifdef _WIN32
constexpr bool paths_have_drives = true;
constexpr bool names_lose_trailing_dots_and_spaces = true;
#else
constexpr bool paths_have_drives = false;
constexpr bool names_lose_trailing_dots_and_spaces = false;
#endif

// Whose ways the texts for the user follow: those of POSIX systems (`/`
// between folders, the XDG settings folder, a POSIX shell's loop) or of
// Windows (`\` between folders, %APPDATA%, a loop that cmd runs).
enum class user_conventions { posix, windows };
#ifdef _WIN32
constexpr user_conventions conventions = user_conventions::windows;
#else
constexpr user_conventions conventions = user_conventions::posix;
#endif

// A path as the users of those conventions write it. The program takes `\`
// and `/` alike and keeps `/` inside; Windows shows `\` between folders, so
// there every `/` becomes `\`. Unchanged on POSIX.
std::string shown_path(const std::string& path, user_conventions as = conventions);

// ---- The console window --------------------------------------------------
// Started from Explorer (double-clicked, or a file dropped on its icon) a
// console program gets a console window made for it alone, which closes the
// moment the program ends; started from a shell, it shares the shell's
// console, which stays.

// Whether a console was made for one process alone: the ids of the
// processes attached to it (the system's list) are own_id and no other. An
// empty list (no console) is false.
bool console_made_for(const std::vector<unsigned long>& attached, unsigned long own_id);

// Whether this process's console was made for it alone, now (Windows:
// GetConsoleProcessList). False on POSIX, where a terminal is never the
// program's own.
bool console_is_own();

// Drops the keys pressed so far, writes prompt on standard output and
// waits for a key pressed on the console, whatever standard input is; at
// once when there is no console to read. Shift, Ctrl, Alt and the lock keys
// on their own do not count.
void wait_for_key(const char* prompt);

// Holds back every signal whose default action ends the program, the
// real-time ones included (not the faults a program's own instructions
// raise: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP), for the guard's life, so that a file being replaced is never left half done and
// no temporary file is left behind. A signal that came meanwhile is
// delivered when the guard ends. Guards nest.
class deferred_signals {
public:
    deferred_signals();
    ~deferred_signals();
    deferred_signals(const deferred_signals&) = delete;
    deferred_signals& operator=(const deferred_signals&) = delete;

private:
    alignas(8) unsigned char saved_[256];  // the signal mask to put back
    bool held_ = false;
};

// Ending the run from a thread of its own, as the Windows console's Ctrl-C
// handler does while the program's thread may be replacing a file: waits
// until no deferred_signals guard is alive and keeps new ones from
// starting; the caller then ends the process. Never returns to let a file
// step begin again. On POSIX the guard holds the ending signals back
// itself, so there is nothing to wait for.
void end_file_steps();

// ---- Replacing a file whole ----------------------------------------------
// The new bytes go into a temporary file in the target's folder, are flushed
// to disk and renamed over the old name, so a reader sees the old contents
// or the new ones, never a mix, and a failure at any point leaves the old
// file as it was. (POSIX: platform/posix/replace.cpp.)

// A file without write permission for the user, left alone on purpose.
constexpr int error_read_only = -1004;

// What to do when the target's name is a symbolic link.
enum class at_link {
    refuse,          // leave the link and what it points to alone
    replace_target,  // keep the link; replace the file it leads to, in that
                     // file's folder (a dangling link gets its file made)
};

struct replace_options {
    at_link link = at_link::refuse;
    // A folder where no new file can be made, holding a target the user may
    // write: rewrite the target in place (truncate, write, flush) instead of
    // not at all. The old contents are then lost if that write fails.
    bool in_place_when_folder_is_closed = true;
    // A target with more than one name (hard links): rewrite it in place
    // too, so every name keeps leading to the one file. Off: the name
    // given gets a new file and the other names keep the old one.
    bool keep_hard_links = false;
    // Permissions of a file that did not exist yet, before the umask. An
    // existing file keeps its own.
    unsigned new_file_mode = 0666;
    // Only the user's own files: a target, or a link on the way to it, that
    // belongs to anyone else is refused (error_not_own), never followed or
    // written; so is a target that second_name_refusal does not take as the
    // user's (error_second_name).
    bool only_own = false;
};

// How a replace went. ok: the file at written_path holds the bytes.
// Otherwise error says why as every call here does (error_not_regular,
// error_link, error_read_only, or the system's error), reason says it in
// words, and the old file, if any, is unchanged.
struct replace_result {
    bool ok = false;
    bool in_place = false;     // written through the old file, not renamed over it
    std::string written_path;  // the file written (or refused): the target of a followed link
    file_id id;                // ok: the identity of the file written, now at written_path
    int error = 0;
    std::string reason;
};

// Replaces the file at path by the n bytes at data. Refused, with the file
// left alone: a target that is not a regular file (folder, FIFO, device), a
// symbolic link unless options.link says to follow it, and an existing file
// without write permission for the user. Signals that end the program are
// held back while a temporary file exists, so none is left behind by them.
replace_result replace_file(const std::string& path, const void* data, size_t n,
                            const replace_options& options = {});

// Removes the temporary files that replaces of path left behind when their
// process was killed outright: only regular files, only names of the
// replace's own pattern, only those of processes no longer running, beside
// the file a link at path leads to only when the link is the user's own.
// Returns how many went.
int remove_stale_replacements(const std::string& path);

// Makes a new, empty file beside target for the bytes that are to replace
// it, under a name of the replace's own pattern (the target's name, ".new-",
// the process id, "-" and an attempt number), so that
// remove_stale_replacements clears it away should this run be killed
// before it is renamed or removed. Open for reading and writing, made with
// mode less the user's mask. name gets its path.
int create_replacement(const std::string& target, unsigned mode, file& out, std::string& name);

// ---- Updating a file between runs ----------------------------------------
// Runs that update one file (read it, write a new one, rename that over it)
// take turns: each takes a turn on the open old file and holds it until the
// new one has its name. A turn belongs to the file itself, not to its name,
// so a run that got its turn on a file replaced meanwhile sees that by the
// name's identity and starts again. It goes when the object goes, or when
// the process ends in any way. The turn holds no open file of its own on
// the old one's name (Windows renames over no open file), so the old file
// may be closed before the rename.

// Another run holds the turn.
constexpr int error_locked = -1005;
// The file system keeps no locks (a network file system without its lock
// service): no turn can be taken on its files.
constexpr int error_no_locks = -1008;

class file_turn {
public:
    file_turn() = default;
    ~file_turn() { release(); }
    file_turn(const file_turn&) = delete;
    file_turn& operator=(const file_turn&) = delete;

    // Takes the turn on the file f is open on, without waiting: 0,
    // error_locked when another run (or another turn in this one) holds
    // it, error_no_locks on a file system that keeps no locks, or the
    // system's error.
    int try_take(const file& f);
    bool held() const { return handle_ != -1; }
    void release();

private:
    intptr_t handle_ = -1;  // POSIX: a second descriptor holding the lock; Windows: a named mutex
    std::string name_;      // Windows: that mutex's name
};

// Waits about ms milliseconds (between tries of the lock).
void pause_ms(unsigned ms);

// True when an ending signal (one deferred_signals holds back; on Windows
// Ctrl-C, Ctrl-Break or the console's close) came and waits for the guard
// to end: long work inside a guard asks this to stop early.
bool ending_signal_pending();

// Whether the program's standard error is a terminal (progress goes there
// only then).
bool error_output_is_terminal();

// Makes the folder path and those above it that are missing, each new one
// with mode (less the umask). 0 when the folder is there afterwards, else
// the error number.
int make_folders(const std::string& path, unsigned mode);

// Follows a chain of symbolic links from path to the name that is no link
// (which may not exist yet): target gets that name, and owner the least
// trusted owner of the links met (user when path is no link). Each link
// is judged and read as one (on Linux through a descriptor of the link
// itself): its owner and the text followed are those of the same link,
// whatever is renamed over its name meanwhile. 0 or the error number.
int follow_links(const std::string& path, std::string& target, file_owner& owner);

// An absolute path written plainly: no "." part, no doubled separator, no
// trailing one, and each ".." taken off with the part before it (never
// above the root, a drive or a network share's name), so that making the
// folders of "/a/x/../y" makes "/a/y" and no "/a/x". Separators come out
// as '/'. A path that is not absolute is given back as it is.
std::string plain_path(const std::string& path);

// The folder that holds the user's per-program settings folders:
// $XDG_CONFIG_HOME, or ~/.config in the home folder ($HOME, or the user's
// entry in the system's user database when that is unset, empty or not an
// absolute path) when $XDG_CONFIG_HOME is unset, empty or not an absolute
// path; made free of ".", ".." and doubled separators, each ".." meaning
// what it means to the system (on POSIX the folder above where the parts
// before it lead, links followed; on Windows, whose paths lose their ".."
// parts by name before any link is met, plain_path); empty when neither
// names a folder. On Windows %APPDATA%.
std::string user_config_folder();

}  // namespace platform
