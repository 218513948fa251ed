// The only code of the program that runs inside signal handlers. Its rules:
// - A handler calls only async-signal-safe functions (write, tcsetattr,
//   sigaction, sigprocmask, raise, ...): no allocation, no stdio, no locks,
//   nothing of the screen library.
// - Everything a handler reads is prepared before the handlers are
//   installed (the bytes it writes in fixed buffers, the modes it sets) and
//   not changed while they are; `active` alone switches the handing back on
//   and off.
// - A handler keeps errno as it found it, unless it ends the process.
// - It tells the program by a byte down the wake-up pipe; it never touches
//   the program's own state.
#include "terminal/terminal_backend_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct signal_state {
    volatile sig_atomic_t active = 0;  // the program owns the terminal
    struct termios shell_modes {};
    struct termios program_modes {};
    char hand_back[1024];
    size_t hand_back_len = 0;
    char take_back[512];
    size_t take_back_len = 0;
    int wake_read = -1;  // self-pipe into the key wait
    int wake_write = -1;
};
signal_state sig;

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int other_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int highest_signal = 65;
struct sigaction original_action[highest_signal];

alignas(16) char crash_stack[64 * 1024];  // a stack overflow still restores

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= size_t(w);
    }
}

void hand_back_terminal() {
    write_all(STDOUT_FILENO, sig.hand_back, sig.hand_back_len);
    tcsetattr(STDIN_FILENO, TCSANOW, &sig.shell_modes);
}

void wake(char why) {
    if (sig.wake_write >= 0) {
        ssize_t ignored = write(sig.wake_write, &why, 1);
        (void)ignored;
    }
}

// Break and termination end the program at once, settings unsaved.
void on_fatal(int signo) {
    if (sig.active) {
        sig.active = 0;
        hand_back_terminal();
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
    raise(signo);
}

void on_crash(int signo, siginfo_t* info, void*) {
    const int saved_errno = errno;
    if (sig.active) {
        sig.active = 0;
        hand_back_terminal();
    }
    // Whoever was there before (the default, or a sanitizer) takes over.
    struct sigaction before = original_action[signo];
    if (before.sa_handler == SIG_IGN) before.sa_handler = SIG_DFL;
    sigaction(signo, &before, nullptr);
    errno = saved_errno;
    // A real fault happens again on return; a sent signal is raised anew.
    const bool fault = signo != SIGABRT && info && info->si_code > 0;
    if (!fault) raise(signo);
}

void on_stop(int) {
    const int saved_errno = errno;
    if (sig.active) hand_back_terminal();
    struct sigaction dfl {}, mine {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stops here until continued
    sigprocmask(SIG_BLOCK, &set, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    if (sig.active) {
        tcsetattr(STDIN_FILENO, TCSANOW, &sig.program_modes);
        write_all(STDOUT_FILENO, sig.take_back, sig.take_back_len);
        wake('c');
    }
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    wake('c');
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    wake('w');
    errno = saved_errno;
}

void install(int signo, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(signo, &sa, nullptr);
}

void install_handlers() {
    for (int s : fatal_signals)
        if (original_action[s].sa_handler != SIG_IGN)  // left ignored, as nohup asks
            install(s, on_fatal, SA_RESETHAND | SA_NODEFER);
    stack_t ss {};
    ss.ss_sp = crash_stack;
    ss.ss_size = sizeof crash_stack;
    sigaltstack(&ss, nullptr);
    for (int s : crash_signals) {
        struct sigaction sa {};
        sa.sa_sigaction = on_crash;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigaction(s, &sa, nullptr);
    }
    if (original_action[SIGTSTP].sa_handler != SIG_IGN) install(SIGTSTP, on_stop, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
}

void remember_handlers() {
    for (int s : fatal_signals) sigaction(s, nullptr, &original_action[s]);
    for (int s : crash_signals) sigaction(s, nullptr, &original_action[s]);
    for (int s : other_signals) sigaction(s, nullptr, &original_action[s]);
}

void put_back_handlers() {
    for (int s : fatal_signals) sigaction(s, &original_action[s], nullptr);
    for (int s : crash_signals) sigaction(s, &original_action[s], nullptr);
    for (int s : other_signals) sigaction(s, &original_action[s], nullptr);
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

}  // namespace

bool prepare_signal_handling(std::string& error) {
    int fds[2];
    if (!make_wake_pipe(fds)) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return false;
    }
    sig.wake_read = fds[0];
    sig.wake_write = fds[1];
    remember_handlers();
    return true;
}

void start_signal_handling(const signal_plan& plan) {
    // Too long to hold (no terminal has such strings): nothing rather than half.
    const std::string& back = plan.hand_back.size() <= sizeof sig.hand_back ? plan.hand_back : std::string();
    const std::string& again = plan.take_back.size() <= sizeof sig.take_back ? plan.take_back : std::string();
    std::memcpy(sig.hand_back, back.data(), back.size());
    sig.hand_back_len = back.size();
    std::memcpy(sig.take_back, again.data(), again.size());
    sig.take_back_len = again.size();
    sig.shell_modes = plan.shell_modes;
    sig.program_modes = plan.program_modes;
    sig.active = 1;
    install_handlers();
}

void stop_signal_handling() {
    sig.active = 0;
    put_back_handlers();
}

void end_signal_handling() {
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
