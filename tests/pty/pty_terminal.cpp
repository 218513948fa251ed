/*
 * Runs a program on a pseudo-terminal and feeds what it writes to libvterm, so that a test can
 * type, wait and read the screen back as DOS characters and attributes. The constructor starts the
 * program; after that nothing reads its output in the background, so the emulator moves on only
 * inside the waiting calls and send, which go through pump and feed. All of them share the
 * non-blocking master_, the sticky hung_up_ flag and the raw bytes in output_. The exit status
 * counts only once reap has set reaped_. Under job control pid_ is a tiny shell and program_ its
 * job; otherwise both are the same process. Helpers for temporary folders, files and runs without
 * a terminal close it.
 */
#include "pty/pty_terminal.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos/cp437.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

clock_type::time_point deadline_after(int ms) { return clock_type::now() + std::chrono::milliseconds(ms); }

// Never negative, because poll would take a negative time as no limit at all.
int ms_left(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left > 0 ? int(left) : 0;
}

bool starts_with_name(const std::string& entry, const std::string& name) {
    // The '=' must follow at once, so TERM matches "TERM=xterm" but not "TERMINFO=/x".
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

std::string name_of(const std::string& change) { return change.substr(0, change.find('=')); }

// Our environment with the terminal the emulator is (xterm with 256
// colours, UTF-8) and nothing that would override the window size or the
// Esc delay, then the caller's changes.
std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        // Every LC_ variable goes, since a single category would otherwise override LANG.
        bool dropped = entry.compare(0, 3, "LC_") == 0;
        for (const char* name : {"TERM", "LANG", "LINES", "COLUMNS", "ESCDELAY", "TERMINFO", "TERMCAP"})
            dropped = dropped || starts_with_name(entry, name);
        if (!dropped) env.push_back(entry);
    }
    env.push_back("TERM=xterm-256color");
    env.push_back("LANG=C.UTF-8");
    env.push_back("LC_ALL=C.UTF-8");
    // "NAME=value" replaces a variable and "NAME=" leaves it empty, while a bare "NAME" only
    // removes it. Changes apply in order, after the defaults above, so they can replace TERM too
    // and the last one for a name wins.
    for (const std::string& change : changes) {
        const std::string name = name_of(change);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string& entry) { return starts_with_name(entry, name); }),
                  env.end());
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

// The result points into the strings and ends with the null pointer execve looks for. The strings
// must outlive it and must not be changed or moved meanwhile.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A bare program name is looked up in PATH, as a shell would.
std::string find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    // "<=" lets an empty last entry count: an empty entry stands for the current folder, so
    // "/bin:" tries /bin and then ".". An unset PATH gives one such entry.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    // Nothing found: the bare name goes to execve, and if that fails too the child ends with
    // status 127.
    return name;
}

// What execve needs, all built before the fork.
struct exec_args {
    // The strings own the text that argv and envp point to. A copy would point into the original's
    // strings, which is why copying is deleted.
    std::vector<std::string> argv_strings, env_strings;
    std::vector<char*> argv, envp;

    explicit exec_args(const pty_options& options)
        : argv_strings{find_program(options.program)}, env_strings(child_environment(options.env)) {
        // The arguments go in before the pointers are taken, as growing the vector may move the
        // strings.
        argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
        argv = pointers(argv_strings);
        envp = pointers(env_strings);
    }
    exec_args(const exec_args&) = delete;
    exec_args& operator=(const exec_args&) = delete;
};

// The end of a child's set-up, standard input and output already in
// place: the folder, the limits, and the signals as a shell starts a
// command with, whatever the test runner ignores (a background job ignores
// SIGINT and SIGQUIT), but for those the test asks to be ignored; then the
// program.
[[noreturn]] void start_program(const exec_args& exec, const std::string& cwd,
                                const std::vector<std::pair<int, rlim_t>>& limits, const std::vector<int>& ignored,
                                long run_as) {
    // Set-up steps that fail end the child with a status of their own: 123 for the user, 126 for
    // the folder, 125 for a limit, 127 for the program itself. _exit is used so that the forked
    // copy of the test runner neither flushes its buffers nor runs its exit handlers.
    if (run_as >= 0 && geteuid() == 0) {
        const uid_t user = uid_t(run_as);
        // The terminal is handed over while still root, so that the new user can open it by name.
        if (isatty(1) && fchown(1, user, gid_t(user)) != 0) _exit(123);
        // setuid comes last: once the user id is given up, the process may no longer change its
        // groups.
        if (setgroups(0, nullptr) != 0 || setgid(gid_t(user)) != 0 || setuid(user) != 0) _exit(123);
    }
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    for (const auto& [resource, value] : limits) {
        // Soft and hard limit are the same, so an unprivileged program cannot raise its own limit
        // again.
        const struct rlimit lim { value, value };
        if (setrlimit(resource, &lim) != 0) _exit(125);
    }
    // Ignored signals and the signal mask both survive execve, so both are reset here. SIGKILL and
    // SIGSTOP cannot be changed.
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Has to follow the reset above, which would undo it.
    for (int s : ignored) ::signal(s, SIG_IGN);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
}

// Hands a program its input. A program that ends without reading it must
// not take the test down with SIGPIPE.
void write_input(int fd, const std::string& data) {
    struct sigaction ignore {};
    struct sigaction old {};
    // With SIGPIPE ignored, a write to a pipe without a reader fails with EPIPE and ends the loop
    // below; the previous handling is put back afterwards.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    sigaction(SIGPIPE, &old, nullptr);
}

// A shell with job control, as small as it can be: runs the program in a
// process group of its own in the foreground; when the program stops, it
// takes the terminal back in the modes it found it in and waits for the
// word to bring the program to the foreground again (a byte on control);
// it ends the way the program ended. run_program does not return.
template <class F>
[[noreturn]] void run_job_control_shell(int report, int control, F run_program) {
    struct termios shell_modes {};
    // Taken before the fork, so the program cannot have changed the modes yet.
    tcgetattr(0, &shell_modes);
    ::signal(SIGTTOU, SIG_IGN);  // a shell sets the terminal's group from the background
    // The shell ends itself with the program's signal further down, which could otherwise leave a
    // core file of its own. The program inherits the limit across the fork.
    const struct rlimit no_core { 0, 0 };
    setrlimit(RLIMIT_CORE, &no_core);
    const pid_t program = fork();
    if (program < 0) _exit(127);
    if (program == 0) {
        // Both sides set the group, here and in the parent, since either may run first after the
        // fork. The terminal must belong to the program's group before it reads, or it would be
        // stopped by SIGTTIN.
        setpgid(0, 0);
        tcsetpgrp(0, getpgrp());
        ::signal(SIGTTOU, SIG_DFL);
        run_program();
    }
    setpgid(program, program);
    tcsetpgrp(0, program);
    // Tells start() which process is the program. It is sent after the terminal has changed hands,
    // so a reported program is already in the foreground.
    ssize_t ignored = write(report, &program, sizeof program);
    (void)ignored;
    close(report);
    bool stopped = false;
    for (;;) {
        int status = 0;
        // While the job is stopped, the word to continue it or its end
        // (killed from outside) may come first.
        const pid_t r = waitpid(program, &status, stopped ? WNOHANG : WUNTRACED);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) _exit(127);
        // Only possible with WNOHANG, so the job is stopped. The control pipe is given 5 ms, then
        // the loop looks again whether the job has ended.
        if (r == 0) {
            pollfd p{control, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            char fg;
            // End of file means the terminal object has closed its side: no word can come any
            // more, so the stopped job is killed, and the next waitpid picks up its end.
            if (read(control, &fg, 1) <= 0) kill(-program, SIGKILL);
            stopped = false;
            // The terminal goes over before SIGCONT; the other way round the program could wake in
            // the background and be stopped again at once.
            tcsetpgrp(0, program);
            kill(-program, SIGCONT);
            continue;
        }
        if (WIFSTOPPED(status)) {
            // The group comes first, then the modes. TCSADRAIN lets output already written leave
            // under the program's modes before the shell's return.
            tcsetpgrp(0, getpgrp());
            tcsetattr(0, TCSADRAIN, &shell_modes);
            stopped = true;
            continue;
        }
        if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
        // Dying of the same signal lets the waiting test see a signal and not an exit status.
        // Default action and unblocking are needed for raise to work; the status 128 + sig is left
        // for a signal that does not end the process.
        const int sig = WTERMSIG(status);
        ::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(sig);
        _exit(128 + sig);
    }
}

void set_cloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// libvterm's colours are palette indices in xterm order (red is 1, blue
// 4); DOS numbers them the other way round (blue 1, red 4).
int dos_colour(const VTermColor& c, bool foreground) {
    // A default colour has no palette number and is reported apart, before the index is looked at.
    // Direct colours and indices from 16 up have no DOS number either.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return pty_default_colour;
    if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return pty_other_colour;
    int x = c.indexed.idx;
    // Bits 1 and 3 (green and bright) stay, bits 0 and 2 change places. Red 1 becomes 4, yellow 3
    // (0011) becomes 6 (0110), and bright blue 12 (1100) becomes 9 (1001).
    return (x & 0b1010) | ((x & 1) << 2) | ((x >> 2) & 1);
}

}  // namespace

// Entry points for libvterm's C interface: user is the pty_terminal given when the callbacks were
// set. They run inside vterm_input_write, so a call to feed can change the cursor fields and write
// to the master.
struct pty_callbacks {
    static int settermprop(VTermProp prop, VTermValue* val, void* user) {
        auto* t = static_cast<pty_terminal*>(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: t->cursor_visible_ = val->boolean != 0; break;
        case VTERM_PROP_CURSORSHAPE: t->cursor_shape_ = val->number; break;
        case VTERM_PROP_ALTSCREEN: t->altscreen_ = val->boolean != 0; break;
        default: break;
        }
        return 1;
    }
    // The emulator's answers to the program's queries (cursor position,
    // device attributes) go back as a terminal's would.
    static void output(const char* s, size_t len, void* user) {
        auto* t = static_cast<pty_terminal*>(user);
        // With no pty open, as while the preamble is fed, answers are dropped. A write that fails,
        // for a full pty too, gives up the rest of the answer.
        if (t->master_ >= 0 && t->answer_queries_) {
            while (len > 0) {
                ssize_t n = write(t->master_, s, len);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                s += n;
                len -= size_t(n);
            }
        }
    }
};

namespace {
// The order is that of libvterm's table, with settermprop in the fourth place. A null entry means
// that the event is not reported.
const VTermScreenCallbacks screen_callbacks = {
    nullptr, nullptr, nullptr, pty_callbacks::settermprop, nullptr, nullptr, nullptr, nullptr,
};
}

pty_terminal::pty_terminal(const pty_options& options)
    : cols_(options.cols),
      rows_(options.rows),
      bold_is_bright_(options.bold_is_bright),
      answer_queries_(options.answer_queries),
      proc_(options.proc) {
    vt_ = vterm_new(rows_, cols_);
    // Without this, libvterm would take each byte as a character of its own and multi-byte
    // characters would fall apart.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &screen_callbacks, this);
    // Without it, a switch to the alternate screen would not get a buffer of its own, and leaving
    // it would not bring back the earlier picture.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_output_set_callback(vt_, pty_callbacks::output, this);
    for (int attempt = 1;; ++attempt) {
        // Each attempt begins on a cleared screen. The preamble is fed before the program exists,
        // so it stands for what was already on the terminal and does not count in output_.
        vterm_screen_reset(screen_, 1);
        if (!options.preamble.empty()) vterm_input_write(vt_, options.preamble.data(), options.preamble.size());
        start(options);
        // The last attempt is taken as it is, without waiting for a byte. With start_attempts 3,
        // the first two runs are watched and the third is not; with 1 the constructor returns
        // right after start().
        if (attempt >= options.start_attempts || !ended_without_a_word()) break;
        std::fprintf(stderr, "pty: %s ended before it wrote a byte (%s); started again\n", options.program.c_str(),
                     how_it_ended().c_str());
        forget_the_run();
    }
}

// Waits for the program's first byte; true when instead it ended, without
// a byte and not through exit(0), reaped then.
bool pty_terminal::ended_without_a_word() {
    if (master_ < 0) return false;
    // wait_for also gives false on a timeout, so hung_up_ tells an ended run from one that is
    // merely silent for a minute. The latter counts as started. Bytes read here are kept in
    // output_ and on the screen.
    if (!wait_for([&] { return !output_.empty(); }, 60000) && hung_up_ && output_.empty()) {
        // The terminal is closed but the process may linger: both groups are killed first, so that
        // the blocking reap cannot hang on them.
        if (!reaped_) {
            if (program_ != pid_) kill(-program_, SIGKILL);
            kill(-pid_, SIGKILL);
            reap(true);
        }
        return !(WIFEXITED(status_) && WEXITSTATUS(status_) == 0);
    }
    return false;
}

// Back to the state before start(): the reaped run's pty closed.
void pty_terminal::forget_the_run() {
    if (shell_control_ >= 0) close(shell_control_);
    if (master_ >= 0) close(master_);
    if (other_master_ >= 0) close(other_master_);
    shell_control_ = master_ = other_master_ = -1;
    pid_ = program_ = -1;
    reaped_ = hung_up_ = false;
    status_ = 0;
    // ended_without_a_word goes by an empty output_, so bytes of an earlier run must not stay. The
    // goal of reads goes too, because a new process counts from the beginning.
    output_.clear();
    cursor_visible_ = true;
    cursor_shape_ = 1;
    altscreen_ = false;
    rchar_goal_ = 0;
}

// Failures leave a text in error_ and return without a child, which how_it_ended then shows. On
// success pid_ and program_ are set and master_ is ready for pump.
void pty_terminal::start(const pty_options& options) {
    // Everything the child needs is built before the fork.
    const exec_args exec(options);
    const std::string cwd = options.cwd;

    int in[2] = {-1, -1};
    // Close-on-exec keeps stray ends out of the program, which would otherwise hold its own input
    // pipe open and never see its end. dup2 clears the flag on the copy that becomes descriptor 0.
    if (options.stdin_pipe && pipe2(in, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    int other_slave = -1;
    if (options.stdin_other_terminal) {
        if (openpty(&other_master_, &other_slave, nullptr, nullptr, nullptr) != 0) {
            error_ = std::string("openpty: ") + std::strerror(errno);
            if (in[0] >= 0) close(in[0]), close(in[1]);
            return;
        }
        set_cloexec(other_master_);
        set_cloexec(other_slave);
    }
    const auto limits = options.limits;
    const auto ignored = options.ignored_signals;
    const bool job_control = options.job_control;
    const long run_as = options.run_as;
    const bool dev_tty = options.stdin_dev_tty;
    const bool nonblocking = options.nonblocking;
    int report[2] = {-1, -1}, control[2] = {-1, -1};
    if (job_control && (pipe2(report, O_CLOEXEC) != 0 || pipe2(control, O_CLOEXEC) != 0)) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // The size goes in with the fork, so the program's first question about it already gets the
    // right answer.
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    pid_t pid = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid < 0) {
        error_ = std::string("forkpty: ") + std::strerror(errno);
        master_ = -1;
        if (in[0] >= 0) close(in[0]), close(in[1]);
        return;
    }
    if (pid == 0) {
        // forkpty made the child a session leader with the pty as its
        // controlling terminal, so its process group is its pid.
        auto run_program = [&]() {
            // Standard input is the pty unless one of these replaces it; if several are asked for,
            // the last one wins. Output stays on the pty.
            if (in[0] >= 0) dup2(in[0], 0);
            if (other_slave >= 0) dup2(other_slave, 0);
            if (dev_tty) {
                const int tty = open("/dev/tty", O_RDWR);
                if (tty < 0 || dup2(tty, 0) < 0) _exit(124);
                close(tty);
            }
            // O_NONBLOCK belongs to the open terminal, not to descriptor 1 alone, so the other
            // descriptors forkpty made from it are non-blocking as well.
            if (nonblocking && fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK) != 0) _exit(124);
            // As a shell starts a job in the foreground.
            start_program(exec, cwd, limits, ignored, run_as);
        };
        // run_program does not return, so the shell below starts only when job control is asked
        // for.
        if (!job_control) run_program();
        run_job_control_shell(report[1], control[0], run_program);
    }
    pid_ = pid;
    program_ = pid;
    if (job_control) {
        // The test's copy of the writing end must be closed before the read, or a shell that died
        // without reporting would leave it waiting for ever.
        close(report[1]);
        close(control[0]);
        shell_control_ = control[1];
        pid_t program = -1;
        ssize_t n;
        while ((n = read(report[0], &program, sizeof program)) < 0 && errno == EINTR) {
        }
        close(report[0]);
        // Without a complete report, program_ stays the shell itself.
        if (n == ssize_t(sizeof program) && program > 0) program_ = program;
    }
    if (other_slave >= 0) close(other_slave);
    if (in[0] >= 0) {
        // The reading end is closed first, so that a write fails instead of blocking once the
        // program is gone. Closing the writing end afterwards gives the program its end of file.
        close(in[0]);
        write_input(in[1], options.stdin_data);
        close(in[1]);
    }
    // Later children (another terminal in the same test) must not inherit
    // the master, or this pty would never report the hang-up.
    set_cloexec(master_);
    // pump reads until EAGAIN and send relies on EAGAIN for a full input; a blocking master would
    // hang both.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

pty_terminal::~pty_terminal() {
    // The program has a group of its own under job control, so killing the shell's group alone
    // would miss it. After SIGKILL the blocking reap leaves no zombie behind.
    if (pid_ > 0 && !reaped_) {
        if (program_ != pid_) kill(-program_, SIGKILL);
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (shell_control_ >= 0) close(shell_control_);
    if (master_ >= 0) close(master_);
    master_ = -1;
    if (other_master_ >= 0) close(other_master_);
    if (vt_) vterm_free(vt_);
}

void pty_terminal::send(std::string_view bytes) {
    if (master_ < 0) return;
    const long now = look().read_chars;
    // wait_idle compares this goal with the count of characters the program has read. Bytes still
    // unread from an earlier send are kept in it: with a goal of 20, a count of 12 and 3 new bytes
    // the goal becomes 23, but with a goal of 10 it becomes 15.
    if (now >= 0) rchar_goal_ = std::max(rchar_goal_, now) + long(bytes.size());
    while (!bytes.empty()) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // The program's input is full: let it write (and so read) on.
            pump(5);
            if (hung_up_) return;
        } else {
            return;
        }
    }
}

void pty_terminal::signal(int sig) {
    // Goes to the whole group of the program. After reaping nothing is sent, since the number may
    // belong to another process by then.
    if (pid_ > 0 && !reaped_) kill(-program_, sig);
}

void pty_terminal::foreground() {
    const char fg = 'f';
    // The shell looks only at the arrival of a byte, not at its value. Without job control there
    // is no pipe and nothing happens.
    if (shell_control_ >= 0) {
        ssize_t ignored = write(shell_control_, &fg, 1);
        (void)ignored;
    }
}

bool pty_terminal::set_modes(const struct termios& modes) {
    // On the master, the modes are those of the program's side.
    return master_ >= 0 && tcsetattr(master_, TCSANOW, &modes) == 0;
}

void pty_terminal::resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    // The emulator changes first, because the ioctl makes the kernel send SIGWINCH and the redraw
    // has to meet the new size.
    vterm_set_size(vt_, rows, cols);
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
}

// The one way in for program output: the raw bytes are kept beside the screen they produce, so
// tests can look at either.
void pty_terminal::feed(const char* data, size_t len) {
    output_.append(data, len);
    last_output_at_ = clock_type::now();
    vterm_input_write(vt_, data, len);
}

bool pty_terminal::pump(int timeout_ms) {
    // Returns true when at least one byte came in. After a hang-up it returns at once without
    // waiting, so loops around it must check hung_up_ themselves.
    if (master_ < 0 || hung_up_) return false;
    bool got = false;
    int wait = timeout_ms;
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        int r = poll(&p, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buf[65536];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            feed(buf, size_t(n));
            got = true;
            // Only the first poll may wait the full time; from then on just what is already there
            // is taken, and the caller gets to test its condition soon.
            wait = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        // EIO (not end-of-file) is how a pty says every slave is closed.
        hung_up_ = true;
        break;
    }
    return got;
}

void pty_terminal::drain() {
    while (pump(0)) {
    }
}

bool pty_terminal::wait_for(const std::function<bool()>& done, int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    for (;;) {
        // The condition is tested before hang-up and deadline, so it can still be met by a
        // program's last output, and a timeout of 0 tests it once.
        if (done()) return true;
        if (hung_up_) {
            settle_after_hang_up();
            return false;
        }
        int left = ms_left(deadline);
        if (left == 0) return false;
        // Slices of at most 50 ms let a condition that does not depend on output be tested again
        // while the program is silent.
        pump(std::min(left, 50));
    }
}

bool pty_terminal::wait_for_text(int col, int row, std::string_view utf8, int timeout_ms) {
    // The cells hold one character each, so count characters, not bytes.
    int len = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: the three bytes of a
    // box line make one cell.
    for (unsigned char c : utf8) len += (c & 0xC0) != 0x80;
    return wait_for([&] { return text(col, row, len) == utf8; }, timeout_ms);
}

process_view pty_terminal::look() const {
    // A reaped process must not be looked up, as its number may have been given to another one.
    if (pid_ <= 0 || reaped_) return {};
    return look_at_process(program_, proc_);
}

// Without /proc: running and silent for quiet_rounds reads of quiet_ms.
constexpr int quiet_ms = 20;
constexpr int quiet_rounds = 5;

bool pty_terminal::wait_idle(int timeout_ms) {
    if (pid_ <= 0) return false;
    const auto deadline = deadline_after(timeout_ms);
    int calm = 0;
    bool seen = true;  // /proc shows the program
    while (ms_left(deadline) > 0) {
        // Output starts the count anew. The first look comes after 1 ms; later ones are 2 ms apart
        // with /proc and quiet_ms apart without.
        if (pump(calm ? (seen ? 2 : quiet_ms) : 1)) {
            calm = 0;
            continue;
        }
        if (hung_up_ || reap(false)) return false;
        const process_view v = look();
        seen = v.known;
        if (!seen) {
            // The first silent round lasts 1 ms and the other four 20 ms each, so about 81 ms of
            // silence count as idle.
            if (++calm >= quiet_rounds) return true;
            continue;
        }
        if (v.state == 'Z' || v.state == 'X') return false;
        // Sleeping alone is not enough: right after send the program may not have woken up yet. A
        // negative count means that it is not known, and then the state alone decides.
        const bool took_all = v.read_chars < 0 || v.read_chars >= rchar_goal_;
        // Asleep with nothing unread either way, seen a few times running.
        calm = (v.state == 'S' && took_all) ? calm + 1 : 0;
        if (calm >= 3) return true;
    }
    return false;
}

bool pty_terminal::reap(bool block) {
    if (pid_ <= 0) return false;
    // waitpid hands out a status once, so later calls answer from the flag. False means still
    // running, or nothing to wait for; status_ then says nothing.
    if (reaped_) return true;
    for (;;) {
        pid_t r = waitpid(pid_, &status_, block ? 0 : WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            return true;
        }
        if (r < 0 && errno == EINTR) continue;
        return false;
    }
}

bool pty_terminal::wait_exit(int timeout_ms) {
    if (pid_ <= 0) return false;
    const auto deadline = deadline_after(timeout_ms);
    // Keep reading all along: a program blocked on a full pty never ends.
    while (!reap(false)) {
        int left = ms_left(deadline);
        if (left == 0) return false;
        if (hung_up_) {
            // After a hang-up pump would return at once and the loop would spin; a poll on no
            // descriptor is just a short sleep.
            pollfd none{-1, 0, 0};
            poll(&none, 1, std::min(left, 2));  // its pty is closed; it is on its way out
        } else {
            pump(std::min(left, 20));
        }
    }
    // Output may still lie in the pty after the process has ended.
    drain();
    return true;
}

bool pty_terminal::wait_stopped(int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    if (pid_ <= 0) return false;
    int quiet = 0;
    for (;;) {
        const process_view v = look();
        if (!v.known) {
            // Without /proc: a stopped program is one that is still there
            // and writes nothing.
            if (reap(false)) return false;
            if (quiet >= quiet_rounds) return true;
        } else if (v.state == 'T') {
            drain();  // what it wrote before it stopped
            return true;
        } else if (v.state == 'Z' || v.state == 'X') {
            return false;
        }
        const int left = ms_left(deadline);
        if (left == 0) return false;
        // Only full silent rounds in a row count: five of 20 ms, and one byte starts them over.
        if (pump(std::min(left, v.known ? 2 : quiet_ms))) {
            quiet = 0;
        } else {
            if (hung_up_) return false;
            ++quiet;
        }
    }
}

// -1 covers a program still running and one ended by a signal; exit_signal tells the two apart,
// being 0 unless a signal ended it.
int pty_terminal::exit_code() const { return reaped_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

int pty_terminal::exit_signal() const { return reaped_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

namespace {
bool get_cell(VTermScreen* screen, int cols, int rows, int col, int row, VTermScreenCell& out) {
    // Callers count from 1, libvterm from 0, so column 1 of row 1 is position 0, 0. Outside the
    // screen out is left alone and the callers fall back to a blank or a default.
    if (col < 1 || row < 1 || col > cols || row > rows) return false;
    VTermPos pos{row - 1, col - 1};
    return vterm_screen_get_cell(screen, pos, &out) != 0;
}
}  // namespace

char32_t pty_terminal::ch(int col, int row) const {
    VTermScreenCell c{};
    if (!get_cell(screen_, cols_, rows_, col, row, c)) return U' ';
    // A cell never written holds 0 and reads as a blank. Only the first code point counts;
    // combining marks behind it are left out.
    return c.chars[0] == 0 ? U' ' : char32_t(c.chars[0]);
}

int pty_terminal::cp437(int col, int row) const { return unicode_to_cp437(ch(col, row)); }

std::string pty_terminal::text(int col, int row, int len) const {
    std::string out;
    // A negative len means up to the right edge, and a longer one is cut there: from column 78
    // with len 5 on 80 columns, 78 to 80 are read. Blanks at the end are kept.
    int end = len < 0 ? cols_ : std::min(cols_, col + len - 1);
    for (int c = col; c <= end; ++c) append_utf8(out, ch(c, row));
    return out;
}

std::string pty_terminal::text_cp437(int col, int row, int len) const {
    std::string out;
    int end = len < 0 ? cols_ : std::min(cols_, col + len - 1);
    for (int c = col; c <= end; ++c) {
        int b = cp437(c, row);
        // One byte per cell, with '?' for a character the code page lacks, so columns still line
        // up.
        out.push_back(b < 0 ? '?' : char(b));
    }
    return out;
}

int pty_terminal::fg(int col, int row) const {
    VTermScreenCell c{};
    if (!get_cell(screen_, cols_, rows_, col, row, c)) return pty_default_colour;
    // libvterm keeps reverse as a flag and leaves the colours unswapped, so the swap is made here
    // and in bg. Each default is tested as what it was set as, not as what it is shown as.
    int colour = c.attrs.reverse ? dos_colour(c.bg, false) : dos_colour(c.fg, true);
    // Works on the colour as shown, after the swap: 7 in bold becomes 15. Colours from 8 up and
    // those without a DOS number stay as they are.
    if (bold_is_bright_ && c.attrs.bold && colour >= 0 && colour < 8) colour += 8;
    return colour;
}

int pty_terminal::bg(int col, int row) const {
    VTermScreenCell c{};
    if (!get_cell(screen_, cols_, rows_, col, row, c)) return pty_default_colour;
    return c.attrs.reverse ? dos_colour(c.fg, true) : dos_colour(c.bg, false);
}

int pty_terminal::attr(int col, int row) const {
    int f = fg(col, row), b = bg(col, row);
    if (f < 0 || b < 0) return -1;
    // Background in the high four bits: white 15 on blue 1 gives 0x1F. A background from 8 up sets
    // bit 7. Without a DOS number on either side the result is -1.
    return (b << 4) | f;
}

bool pty_terminal::bold(int col, int row) const {
    VTermScreenCell c{};
    return get_cell(screen_, cols_, rows_, col, row, c) && c.attrs.bold;
}

bool pty_terminal::blink(int col, int row) const {
    VTermScreenCell c{};
    return get_cell(screen_, cols_, rows_, col, row, c) && c.attrs.blink;
}

bool pty_terminal::underline(int col, int row) const {
    VTermScreenCell c{};
    return get_cell(screen_, cols_, rows_, col, row, c) && c.attrs.underline;
}

std::string pty_terminal::dump() const {
    std::ostringstream out;
    for (int r = 1; r <= rows_; ++r) {
        out << (r < 10 ? " " : "") << r << "|" << text(1, r) << "|\n";
    }
    out << "cursor " << cursor_col() << "," << cursor_row() << (cursor_visible_ ? " shown" : " hidden") << "\n";
    out << "program: " << output_.size() << " bytes written, " << how_it_ended() << "\n";
    return out.str();
}

std::string pty_terminal::how_it_ended() const {
    // Asked in this order because status_ means something only after reaping, and a closed
    // terminal does not yet say how the program ended.
    if (pid_ <= 0) return "never started" + (error_.empty() ? std::string() : ": " + error_);
    if (reaped_ && WIFEXITED(status_)) return "ended with exit status " + std::to_string(WEXITSTATUS(status_));
    if (reaped_ && WIFSIGNALED(status_)) return "ended by signal " + std::to_string(WTERMSIG(status_));
    return hung_up_ ? "its terminal closed" : "running";
}

// Once the pty has hung up the program is on its way out: a short while
// to reap it, so that what the failure shows says how it ended.
void pty_terminal::settle_after_hang_up() {
    // At most half a second; if the process holds out longer, the caller goes on without an exit
    // status.
    const auto deadline = deadline_after(500);
    while (!reap(false) && ms_left(deadline) > 0) {
        pollfd none{-1, 0, 0};
        poll(&none, 1, 2);
    }
}

std::vector<std::pair<int, int>> pty_terminal::block(int left, int top, int right, int bottom) const {
    // Both corners are included, row by row from the left, so two blocks of the same size can be
    // compared as lists.
    std::vector<std::pair<int, int>> out;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) out.emplace_back(cp437(c, r), attr(c, r));
    return out;
}

int pty_terminal::cursor_col() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

int pty_terminal::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

bool pty_terminal::modes(struct termios& out) const { return master_ >= 0 && tcgetattr(master_, &out) == 0; }

// --- Helpers ---------------------------------------------------------------

bool fresh_pty_modes(struct termios& out) {
    int master = -1, slave = -1;
    // Shows which modes a new terminal has before a program touches it, to compare with what
    // modes() reports later.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    const bool ok = tcgetattr(slave, &out) == 0;
    close(slave);
    close(master);
    return ok;
}

temp_dir::temp_dir() {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (base.empty()) base = ".";
    std::string tmpl = base + "/pitcard-e2e-XXXXXX";
    // mkdtemp replaces the X characters in place, so tmpl holds the real name only after success.
    // On failure path_ stays empty and the destructor removes nothing.
    if (mkdtemp(tmpl.data())) path_ = tmpl;
}

temp_dir::~temp_dir() {
    if (path_.empty()) return;
    std::error_code ec;
    // A test may have made files or the folder read-only.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string copy_program(const std::string& source, const std::string& dir, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string target = dir + "/" + name;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    // An empty path means failure. The owner's rights are added so that the copy can be run, and
    // also changed or removed by the test, whatever the source allows.
    if (ec) return "";
    fs::permissions(target, fs::perms::owner_all, fs::perm_options::add, ec);
    return ec ? "" : target;
}

int plain_run::exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

plain_run run_without_terminal(const pty_options& options, const std::string& stdin_data, int timeout_ms) {
    plain_run result;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0) return result;
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    if (pipe2(err, O_CLOEXEC) != 0) return result;

    const exec_args exec(options);
    const std::string cwd = options.cwd;
    const auto limits = options.limits;

    pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        // No controlling terminal either, as under a cron job or a pipe.
        setsid();
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        start_program(exec, cwd, limits, {}, options.run_as);
    }
    // The child's ends must be closed here: with a writing end still open in this process, the
    // loop below would never see end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    write_input(in[1], stdin_data);
    close(in[1]);

    const auto deadline = deadline_after(timeout_ms);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    // Goes on until both outputs reach end of file, not until the process ends. Reading them
    // together keeps the program from blocking on a full pipe while the other one is awaited.
    while (open_count > 0) {
        int left = ms_left(deadline);
        if (left == 0) {
            // The loop is left at the deadline, and the status collected below then shows the
            // kill, so exit_code gives -1.
            kill(pid, SIGKILL);
            break;
        }
        int r = poll(fds, 2, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP can come with data still in the pipe, so it leads to a read as well; only
            // the read's 0 or an error closes the descriptor. Poll passes over an entry of -1.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, size_t(n));
            } else if (!(n < 0 && errno == EINTR)) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened gives an empty string, just as an empty file does; file_exists
    // tells them apart.
    s << in.rdbuf();
    return s.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::string slow_to_pack(size_t n) {
    std::string s(n, '\0');
    // A xorshift generator with a fixed start, so the same n gives the same bytes on each run. The
    // start must not be 0, which would stay 0 for ever.
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        // Blocks of 64 bytes alternate: bytes 0 to 63 are letters from a to d, 64 to 127 span the
        // full byte range, and so on. The data is neither uniform nor plain noise.
        s[i] = (i / 64) % 2 ? char(x) : char('a' + (x & 3));
    }
    return s;
}
