// The real terminal behind the console. ncursesw knows the terminal: its
// description (strings, colours, keys) and its modes. The painter sends the
// changed cells with those strings; the keys are read from the terminal
// directly and decoded by key_decoder.
#include "terminal/terminal_backend.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "terminal/key_decoder.h"
#include "console/keys.h"
#include "terminal/terminal_backend_paint.h"
#include "terminal/terminal_backend_probe.h"
#include "terminal/terminal_render.h"

namespace {

// What the signal handlers need, prepared at open before any handler is
// installed, so that they only write() and tcsetattr() from here.
struct signal_state {
    volatile sig_atomic_t active = 0;  // the program owns the terminal
    struct termios shell_modes {};     // as found at open
    struct termios program_modes {};   // as the program runs it
    char restore[1024];                // bytes that hand the screen back
    size_t restore_len = 0;
    char resume[512];  // bytes that take it again after a suspension
    size_t resume_len = 0;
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
    write_all(STDOUT_FILENO, sig.restore, sig.restore_len);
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
        write_all(STDOUT_FILENO, sig.resume, sig.resume_len);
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

// A terminfo string, or null when the terminal has none.
const char* capability(const char* name) {
    char* s = tigetstr(name);
    return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

// A terminfo string as raw bytes: padding ("$<5>") is for tputs only.
void append_raw(std::string& out, const char* s) {
    if (!s) return;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* q = p + 2;
            while (*q && (std::strchr("0123456789.*/", *q))) ++q;
            if (*q == '>') {
                p = q;
                continue;
            }
        }
        out += *p;
    }
}

int escape_delay_ms() {
    // As for other terminal programs, ESCDELAY (milliseconds) may lengthen
    // the wait for the rest of an escape sequence over a slow link.
    if (const char* env = std::getenv("ESCDELAY")) {
        char* end = nullptr;
        long v = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && v >= 0) return v > 10000 ? 10000 : int(v);
    }
    return 25;
}

std::string raw_capability(const char* name) {
    std::string out;
    append_raw(out, capability(name));
    return out;
}

bool flag_capability(const char* name) { return tigetflag(name) > 0; }

// xterm's left and right margin mode, and the question whether a terminal
// has it (DECRQM). Many terminals take xterm's name and description
// without honouring its margins; there a line deleted inside a box would
// take the whole width with it. The answer (DECRPM) comes in with the keys.
constexpr int margin_mode = 69;
constexpr char margin_mode_query[] = "\x1b[?69$p";
// How long the end of the program waits for an answer still on its way,
// which would otherwise land in the shell's input.
constexpr int answer_wait_ms = 100;

class terminal final : public console_backend {
public:
    terminal(SCREEN* screen, bool utf8);
    void present(const screen_model& screen) override;
    int next_key(bool wait) override;

    void close();
    std::string scroll_reset() const { return painter_.scroll_reset(); }

private:
    void draw();
    void take_wakeups();
    void follow_size();
    void read_input();
    void take_reports();
    void await_answer();
    void send(const std::string& bytes) { write_all(STDOUT_FILENO, bytes.data(), bytes.size()); }

    SCREEN* screen_;
    colour_mode colours_;
    screen_painter painter_;
    key_decoder keys_;
    int escape_delay_;
    std::chrono::steady_clock::time_point held_since_;
    bool gone_ = false;  // the terminal hung up
    bool margins_asked_ = false;  // asked about margins, no answer yet
    int rows_ = 0, cols_ = 0;

    screen_model last_{};  // what the program last asked to show
    bool have_last_ = false;
    bool style_sent_ = false;
    std::string out_;
};

colour_mode colours_of_terminal() {
    const int colours = tigetnum("colors");
    if (!capability("setaf") || !capability("setab")) return colour_mode::none;
    if (colours >= 16) return colour_mode::sixteen;
    if (colours >= 8) return colour_mode::eight;
    return colour_mode::none;
}

paint_caps caps_of_terminal() {
    paint_caps c;
    c.clear = raw_capability("clear");
    c.sgr0 = raw_capability("sgr0");
    c.bold = raw_capability("bold");
    c.reverse = raw_capability("rev");
    c.cursor_hide = raw_capability("civis");
    c.cursor_show = raw_capability("cnorm");
    c.cursor_address = raw_capability("cup");
    c.cursor_left = raw_capability("cub1");
    c.set_fg = raw_capability("setaf");
    c.set_bg = raw_capability("setab");
    c.cursor_style = raw_capability("Ss");
    c.scroll_region = raw_capability("csr");
    c.lr_margins = raw_capability("smglr");  // used once the terminal confirms them
    c.clear_margins = raw_capability("mgc");
    c.insert_line = raw_capability("il1");
    c.delete_line = raw_capability("dl1");
    c.scroll_up_n = raw_capability("indn");
    c.scroll_down_n = raw_capability("rin");
    c.erase_in_colour = flag_capability("bce");
    c.last_cell_scrolls = flag_capability("am") && !flag_capability("xenl");
    return c;
}

terminal::terminal(SCREEN* screen, bool utf8)
    : screen_(screen),
      colours_(colours_of_terminal()),
      painter_(caps_of_terminal(), colours_, utf8),
      keys_(utf8),
      escape_delay_(escape_delay_ms()) {
    static const struct {
        const char* name;
        int key;
    } key_caps[] = {
        {"kf1", key_f1},      {"kf2", key_f2},     {"kf3", key_f3},     {"kf4", key_f4},     {"kf5", key_f5},
        {"kf6", key_f6},      {"kf7", key_f7},     {"kf8", key_f8},     {"kf9", key_f9},     {"kf10", key_f10},
        {"kf11", key_f11},    {"kf12", key_f12},   {"kcuu1", key_up},   {"kcud1", key_down}, {"kcub1", key_left},
        {"kcuf1", key_right}, {"khome", key_home}, {"kend", key_end},   {"kich1", key_ins},  {"kdch1", key_del},
        {"kpp", key_pgup},    {"knp", key_pgdn},   {"kcbt", key_shift_tab},
    };
    for (const auto& k : key_caps)
        if (const char* s = capability(k.name)) keys_.add_sequence(s, k.key);
    style_sent_ = capability("Ss") != nullptr;
    follow_size();
    // Margins stay off until the terminal says it has them; one that
    // never answers never gets them.
    if (capability("smglr")) {
        send(margin_mode_query);
        margins_asked_ = true;
    }
}

void terminal::take_reports() {
    mode_report r;
    while (keys_.next_report(r)) {
        if (!margins_asked_ || !r.dec_private || r.mode != margin_mode) continue;
        margins_asked_ = false;
        // Set, reset or permanently set: the terminal knows the mode. Not
        // recognised (0) or permanently reset (4): no margins.
        painter_.use_margins(r.value >= 1 && r.value <= 3);
    }
}

void terminal::present(const screen_model& screen) {
    last_ = screen;
    have_last_ = true;
    draw();
    // Replayed once: a later redraw of the same model must not scroll again.
    last_.clear_scroll_hints();
}

void terminal::draw() {
    out_.clear();
    if (rows_ < screen_rows || cols_ < screen_cols)
        painter_.paint_notice(rows_, cols_, out_);
    else if (have_last_)
        painter_.paint(last_, rows_, cols_, out_);
    send(out_);
}

void terminal::follow_size() {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        cols_ = ws.ws_col;
    } else {
        rows_ = LINES;
        cols_ = COLS;
    }
}

void terminal::take_wakeups() {
    char buf[64];
    bool woken = false;
    while (read(sig.wake_read, buf, sizeof buf) > 0) woken = true;
    if (!woken) return;
    // A resize or a return from suspension: whatever the terminal shows
    // now, paint it all again.
    follow_size();
    painter_.forget();
    draw();
}

void terminal::read_input() {
    char buf[256];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            keys_.feed(std::string_view(buf, size_t(n)));
            take_reports();
            if (keys_.waiting()) held_since_ = std::chrono::steady_clock::now();
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        // End of input or an error: the terminal is gone. That is a hangup.
        gone_ = true;
        raise(SIGHUP);
        return;
    }
}

int terminal::next_key(bool wait) {
    using namespace std::chrono;
    for (;;) {
        if (const int key = keys_.next(); key > 0) return key;
        if (gone_) return wait ? key_esc : -1;  // every field and prompt ends on Esc
        int timeout = wait ? -1 : 0;
        if (keys_.waiting()) {
            const auto held = duration_cast<milliseconds>(steady_clock::now() - held_since_).count();
            if (held >= escape_delay_) {
                keys_.timed_out();
                take_reports();
                continue;
            }
            if (wait) timeout = int(escape_delay_ - held);
        }
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {sig.wake_read, POLLIN, 0}};
        const int n = poll(fds, 2, timeout);
        if (n < 0) {
            if (errno == EINTR) continue;
            gone_ = true;
            continue;
        }
        if (fds[1].revents & POLLIN) take_wakeups();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_input();
        if (fds[0].revents & POLLNVAL) gone_ = true;
        if (n == 0 && !wait) return -1;
    }
}

void terminal::await_answer() {
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(answer_wait_ms);
    while (margins_asked_ && !gone_) {
        const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
        if (left <= 0) return;
        struct pollfd in = {STDIN_FILENO, POLLIN, 0};
        const int n = poll(&in, 1, int(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !(in.revents & POLLIN)) return;
        // Read here rather than by read_input: an end of input now is no hangup.
        char buf[256];
        const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return;
        keys_.feed(std::string_view(buf, size_t(got)));
        take_reports();
    }
}

void terminal::close() {
    // Still in the program's modes, so a late answer is neither echoed nor
    // left for the shell; keys typed in that moment are dropped with it.
    await_answer();
    // Built while the terminal description is still at hand.
    std::string before;
    if (style_sent_) append_raw(before, capability("Se"));
    append_raw(before, capability("sgr0"));
    append_raw(before, capability("cnorm"));
    append_raw(before, capability("rmkx"));
    std::string after;
    append_raw(after, capability("sgr0"));
    if (colours_ != colour_mode::none) {
        append_raw(after, tiparm(capability("setaf"), COLOR_WHITE));
        append_raw(after, tiparm(capability("setab"), COLOR_BLACK));
    }
    append_raw(after, capability("clear"));
    append_raw(after, capability("sgr0"));

    sig.active = 0;
    put_back_handlers();
    send(before);
    endwin();
    tcsetattr(STDIN_FILENO, TCSANOW, &sig.shell_modes);
    send(after);
    delscreen(screen_);
    screen_ = nullptr;
}

terminal* current = nullptr;

}  // namespace

console_backend* terminal_open(std::string& error) {
    if (current) return current;
    if (!isatty(STDIN_FILENO)) {
        error = "standard input is not a terminal";
        return nullptr;
    }
    if (!isatty(STDOUT_FILENO)) {
        error = "standard output is not a terminal";
        return nullptr;
    }
    const char* type = std::getenv("TERM");
    if (!terminal_type_usable(type, error)) return nullptr;
    if (tcgetattr(STDIN_FILENO, &sig.shell_modes) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return nullptr;
    }
    int wake_pipe[2];
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return nullptr;
    }

    remember_handlers();
    SCREEN* screen = newterm(type, stdout, stdin);
    if (!screen) {
        ::close(wake_pipe[0]);
        ::close(wake_pipe[1]);
        put_back_handlers();
        tcsetattr(STDIN_FILENO, TCSANOW, &sig.shell_modes);
        error = "cannot set up the terminal";
        return nullptr;
    }
    set_term(screen);
    cbreak();  // not raw: Ctrl-C still raises SIGINT
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    meta(stdscr, TRUE);
    keypad(stdscr, TRUE);  // the key strings of the description hold in this mode
    typeahead(-1);         // we read the keys; the library must not wait for them
    def_prog_mode();
    refresh();  // the library's own start: alternate screen, modes; the painter draws from here on

    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    current = new terminal(screen, utf8);

    // Prepared now, written by the handlers as they stand. A signal may
    // cut a paint short while it has a scroll region or margins set.
    std::string restore = current->scroll_reset();
    append_raw(restore, capability("rmkx"));
    append_raw(restore, capability("sgr0"));
    append_raw(restore, capability("op"));
    append_raw(restore, capability("cnorm"));
    if (capability("Ss")) append_raw(restore, capability("Se"));
    if (const char* rmcup = capability("rmcup"))
        append_raw(restore, rmcup);
    else
        append_raw(restore, capability("clear"));
    std::string resume;
    append_raw(resume, capability("smcup"));
    append_raw(resume, capability("smkx"));
    if (restore.size() > sizeof sig.restore) restore.clear();
    if (resume.size() > sizeof sig.resume) resume.clear();
    std::memcpy(sig.restore, restore.data(), restore.size());
    sig.restore_len = restore.size();
    std::memcpy(sig.resume, resume.data(), resume.size());
    sig.resume_len = resume.size();
    tcgetattr(STDIN_FILENO, &sig.program_modes);
    sig.wake_read = wake_pipe[0];
    sig.wake_write = wake_pipe[1];
    sig.active = 1;
    install_handlers();
    return current;
}

void terminal_close() {
    if (!current) return;
    current->close();
    delete current;
    current = nullptr;
    ::close(sig.wake_read);
    ::close(sig.wake_write);
    sig.wake_read = sig.wake_write = -1;
}
