// The only code of the program that runs inside signal handlers. Its rules:
// - A handler calls only async-signal-safe functions (write, poll, fcntl,
//   tcsetattr, sigaction, sigprocmask, raise, clock_gettime ...): no
//   allocation, no stdio, no locks, nothing of the screen library.
// - A handler never waits on the terminal for long: a terminal that takes
//   no output (its reader stopped, a full pseudo-terminal) gets the modes
//   first and then what it takes of the bytes within a short while, and
//   the handler goes on.
// - Everything a handler reads is prepared before the handlers are
//   installed (the bytes it writes in fixed buffers, the modes it sets) and
//   not changed while they are. Only two flags change: `active` switches
//   the handing back on and off, `screen_left` tells that a suspension has
//   handed the terminal back already.
// - A handler keeps errno as it found it, unless it ends the process.
// - It tells the program by a byte down the wake-up pipe; it never touches
//   the program's own state.
#include "terminal/posix/terminal_backend_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/signals.h"

namespace {

struct signal_state {
    volatile sig_atomic_t active = 0;  // the program owns the terminal
    struct termios shell_modes {};
    struct termios program_modes {};
    char hand_back[1024];
    size_t hand_back_len = 0;
    char screen_enter[256];
    size_t screen_enter_len = 0;
    char keypad_on[256];
    size_t keypad_on_len = 0;
    volatile sig_atomic_t screen_left = 0;  // handed back for a suspension
    int wake_read = -1;                     // self-pipe into the key wait
    int wake_write = -1;
};
signal_state sig;

// Asynchronous signals whose default action ends the process (or dumps
// core): the run's one list (platform::ending_signals, which the file
// steps' guard holds back too), the real-time ones included. Each hands the
// terminal back, then ends the process with the same signal, so whoever
// waits for it sees which. Read before the handlers go in, never inside one.
std::vector<int> ending_signals;
// Faults: a real one happens again when the handler returns, under whoever
// handled it before (the default, or a sanitizer); one sent from outside
// ends the process like the signals above.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
// Ignored while the program runs: a write past the file-size limit or to a
// closed pipe fails with an error the step reports (EFBIG, EPIPE).
constexpr int ignored_signals[] = {SIGPIPE, SIGXFSZ};
constexpr int job_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};

#if defined(NSIG)
constexpr int signal_slots = NSIG;
#else
constexpr int signal_slots = 65;
#endif
struct sigaction original_action[signal_slots];

// Calls f with every signal this file handles.
template <class F>
void for_each_signal(F f) {
    for (int s : ending_signals) f(s);
    for (int s : fault_signals) f(s);
    for (int s : ignored_signals) f(s);
    for (int s : job_signals) f(s);
}

bool ignored_at_start(int signo) { return original_action[signo].sa_handler == SIG_IGN; }

alignas(16) char crash_stack[64 * 1024];  // a stack overflow still restores

// The terminal's modes are the shell's while the program runs in the
// background; only a program in the foreground (or on a terminal that is
// not its controlling one) sets them.
bool in_foreground() {
    const pid_t group = tcgetpgrp(STDIN_FILENO);
    return group < 0 || group == getpgrp();
}

// How long a handler waits, at most, for the terminal to take its bytes:
// long enough for a slow link, short enough that an ending signal ends.
constexpr int terminal_wait_ms = 200;

long long now_ms() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Writes the bytes to the terminal as far as it takes them within
// terminal_wait_ms: the descriptor non-blocking meanwhile (it is shared
// with the shell, so its flags are put back after), the waits in poll.
void write_to_terminal(const char* data, size_t size) {
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    const bool switched = flags >= 0 && !(flags & O_NONBLOCK) && fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
    write_waiting(data, size, terminal_wait_ms);
    if (switched) fcntl(STDOUT_FILENO, F_SETFL, flags);
}

void hand_back_terminal() {
    // Already handed back for a suspension (a stopped job killed from the
    // shell): the shell has the terminal, its screen and its cursor.
    if (sig.screen_left) return;
    // The modes first: they take effect whatever the terminal's reader
    // does, and the shell needs them more than the screen's last bytes.
    if (in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &sig.shell_modes);
    write_to_terminal(sig.hand_back, sig.hand_back_len);
}

// False in the background: the terminal is taken once the program is
// brought to the foreground, which continues it again.
bool take_terminal_again() {
    if (!in_foreground()) return false;
    tcsetattr(STDIN_FILENO, TCSANOW, &sig.program_modes);
    // The alternate screen again only when it was left: entering it anew
    // would clear it and save the cursor over the one saved at the start.
    if (sig.screen_left) write_to_terminal(sig.screen_enter, sig.screen_enter_len);
    sig.screen_left = 0;
    write_to_terminal(sig.keypad_on, sig.keypad_on_len);
    return true;
}

void wake(char why) {
    if (sig.wake_write >= 0) {
        ssize_t ignored = write(sig.wake_write, &why, 1);
        (void)ignored;
    }
}

// Ends the process with signo and its default action. The signal is
// blocked while its handler runs, so it arrives once unblocked.
[[noreturn]] void end_by(int signo) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
    raise(signo);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    _exit(128 + signo);  // not reached: the default action ends the process
}

// Break, termination and the other ending signals end the program at
// once, settings unsaved.
void on_ending(int signo) {
    if (sig.active) {
        sig.active = 0;
        hand_back_terminal();
    }
    end_by(signo);
}

void on_fault(int signo, siginfo_t* info, void*) {
    const int saved_errno = errno;
    const bool fault = signo != SIGABRT && info && info->si_code > 0;
    const bool from_outside = !fault && info && info->si_code <= 0 && info->si_pid != getpid();
    if (from_outside && ignored_at_start(signo)) return;  // ignored it was, ignored it stays
    if (sig.active) {
        sig.active = 0;
        hand_back_terminal();
    }
    if (from_outside) end_by(signo);
    // Whoever was there before (the default, or a sanitizer) takes over.
    struct sigaction before = original_action[signo];
    if (before.sa_handler == SIG_IGN) before.sa_handler = SIG_DFL;
    sigaction(signo, &before, nullptr);
    errno = saved_errno;
    // A real fault happens again on return; abort() and raise() raise anew.
    if (!fault) raise(signo);
}

bool continue_pending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT);
}

void on_stop(int) {
    const int saved_errno = errno;
    if (sig.active) {
        hand_back_terminal();
        sig.screen_left = 1;
    }
    struct sigaction dfl {};
    struct sigaction mine {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    // A continue that came while this handler ran (it waits, blocked)
    // was asked for after the stop: no stopping then.
    if (!continue_pending()) raise(SIGTSTP);  // stops here until continued
    sigprocmask(SIG_BLOCK, &set, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    // Continued: on_continue takes the terminal again once this returns.
    // Not stopped at all (the system does not stop a process group that
    // no shell waits for): take it again now.
    if (!continue_pending() && sig.active && take_terminal_again()) wake('c');
    errno = saved_errno;
}

// Continued, whatever stopped the program (Ctrl-Z, or SIGSTOP from
// outside, after which the shell has put its own modes back): the
// program's modes and screen again, and a repaint.
void on_continue(int) {
    const int saved_errno = errno;
    if (sig.active && take_terminal_again()) wake('c');
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    if (in_foreground()) wake('w');  // a program in the background paints once continued
    errno = saved_errno;
}

// Held back while the terminal is being taken and given back, so that a
// signal then arrives once the handlers are in place, or once the
// terminal is the shell's again. (Not SIGTTOU: started in the background,
// the program must stop at its first change to the terminal's modes.)
sigset_t setup_mask() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : ending_signals) sigaddset(&set, s);
    for (int s : job_signals) sigaddset(&set, s);
    return set;
}
sigset_t mask_before_setup;
bool setup_held = false;

void hold_signals() {
    if (setup_held) return;
    const sigset_t set = setup_mask();
    setup_held = sigprocmask(SIG_BLOCK, &set, &mask_before_setup) == 0;
}

void release_signals() {
    if (!setup_held) return;
    setup_held = false;
    sigprocmask(SIG_SETMASK, &mask_before_setup, nullptr);
}

// While one handler runs, the others wait: a handing back is never cut
// short by another. SIGTTOU too, so that a program in the background can
// still write the bytes that hand the screen back.
sigset_t handler_mask() {
    sigset_t set = setup_mask();
    sigaddset(&set, SIGTTOU);
    return set;
}

void install(int signo, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_mask = handler_mask();
    sa.sa_flags = flags;
    sigaction(signo, &sa, nullptr);
}

void install_handlers() {
    auto ending = [](int s) {
        if (!ignored_at_start(s)) install(s, on_ending, 0);  // left ignored, as nohup asks
    };
    for (int s : ending_signals) ending(s);
    stack_t ss{};
    ss.ss_sp = crash_stack;
    ss.ss_size = sizeof crash_stack;
    sigaltstack(&ss, nullptr);
    for (int s : fault_signals) {
        // Even when ignored at start: a real fault ends the process anyway.
        struct sigaction sa {};
        sa.sa_sigaction = on_fault;
        sa.sa_mask = handler_mask();
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigaction(s, &sa, nullptr);
    }
    for (int s : ignored_signals) install(s, SIG_IGN, 0);
    if (!ignored_at_start(SIGTSTP)) install(SIGTSTP, on_stop, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
}

void remember_handlers() {
    for_each_signal([](int s) { sigaction(s, nullptr, &original_action[s]); });
}

void put_back_handlers() {
    for_each_signal([](int s) { sigaction(s, &original_action[s], nullptr); });
}

// A pipe whose ends are non-blocking and closed on exec: pipe2 where the
// system has it, else pipe and fcntl (no other thread can exec between).
bool make_wake_pipe(int fds[2]) {
#if defined(__linux__)
    return pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0;
#else
    if (pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        const int fl = fcntl(fds[i], F_GETFL);
        const int fd = fcntl(fds[i], F_GETFD);
        if (fl < 0 || fd < 0 || fcntl(fds[i], F_SETFL, fl | O_NONBLOCK) != 0 ||
            fcntl(fds[i], F_SETFD, fd | FD_CLOEXEC) != 0) {
            const int saved = errno;
            close(fds[0]);
            close(fds[1]);
            errno = saved;
            return false;
        }
    }
    return true;
#endif
}

// Bytes for a handler to write, in its fixed buffer. Too long to hold (no
// terminal has such strings): nothing rather than half.
template <size_t n>
void hold(char (&buffer)[n], size_t& len, const std::string& bytes) {
    len = bytes.size() <= n ? bytes.size() : 0;
    std::memcpy(buffer, bytes.data(), len);
}

}  // namespace

bool prepare_signal_handling(std::string& error) {
    int fds[2];
    if (!make_wake_pipe(fds)) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return false;
    }
    sig.wake_read = fds[0];
    sig.wake_write = fds[1];
    if (ending_signals.empty()) ending_signals = platform::ending_signals();
    hold_signals();
    remember_handlers();
    return true;
}

void start_signal_handling(const signal_plan& plan) {
    hold(sig.hand_back, sig.hand_back_len, plan.hand_back);
    hold(sig.screen_enter, sig.screen_enter_len, plan.screen_enter);
    hold(sig.keypad_on, sig.keypad_on_len, plan.keypad_on);
    sig.shell_modes = plan.shell_modes;
    sig.program_modes = plan.program_modes;
    sig.screen_left = 0;
    sig.active = 1;
    install_handlers();
    release_signals();
}

void stop_signal_handling() {
    hold_signals();
    sig.active = 0;
    put_back_handlers();
}

void end_signal_handling() {
    release_signals();
    if (sig.wake_read >= 0) close(sig.wake_read);
    if (sig.wake_write >= 0) close(sig.wake_write);
    sig.wake_read = sig.wake_write = -1;
}

int signal_wake_fd() { return sig.wake_read; }

bool take_signal_wakeups() {
    char buf[64];
    bool woken = false;
    while (read(sig.wake_read, buf, sizeof buf) > 0) woken = true;
    return woken;
}

void write_waiting(const char* data, size_t size, int limit_ms) {
    const long long until = limit_ms >= 0 ? now_ms() + limit_ms : 0;
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
        int wait = -1;
        if (limit_ms >= 0) {
            const long long left = until - now_ms();
            if (left <= 0) break;
            wait = int(left);
        }
        struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
        if (poll(&out, 1, wait) < 0 && errno != EINTR) break;
    }
}
