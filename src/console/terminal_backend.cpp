// The real terminal behind the console: ncursesw draws, the keys are read
// from the terminal directly and decoded by key_decoder.
#include "console/terminal_backend.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/keys.h"
#include "console/terminal_probe.h"
#include "console/terminal_render.h"

namespace {

// What the signal handlers need, prepared at open before any handler is
// installed, so that they only write() and tcsetattr() from here.
struct signal_state {
    // Goes up as the last step before the handlers are installed. The fatal and crash handlers
    // lower it before they restore, so a second such signal does not hand the screen back twice.
    volatile sig_atomic_t active = 0;  // the program owns the terminal
    struct termios shell_modes {};     // as found at open
    struct termios program_modes {};   // as the program runs it
    // Filled once in terminal_open. The length stays 0 when the text would not fit, and the
    // handlers then put back only the terminal modes.
    char restore[1024];                // bytes that hand the screen back
    size_t restore_len = 0;
    char resume[512];  // bytes that take it again after a suspension
    size_t resume_len = 0;
    // Both ends are non-blocking: a handler must not stall on a full pipe, and take_wakeups reads
    // until the pipe is empty.
    int wake_read = -1;  // self-pipe into the key wait
    int wake_write = -1;
};
signal_state sig;

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int other_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int highest_signal = 65;
// Indexed by signal number, so the array must be larger than the highest signal in the lists
// above.
struct sigaction original_action[highest_signal];

alignas(16) char crash_stack[64 * 1024];  // a stack overflow still restores

// Carries on after a partial write: if 60 of 100 bytes are taken, the next turn sends the other
// 40. An interrupted write is retried, while any other error ends the attempt silently, since a
// signal handler has nowhere to report it.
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

// Runs inside signal handlers, where endwin may not be called; write and tcsetattr may.
void hand_back_terminal() {
    write_all(STDOUT_FILENO, sig.restore, sig.restore_len);
    tcsetattr(STDIN_FILENO, TCSANOW, &sig.shell_modes);
}

// The byte tells take_wakeups the reason: 'c' after a suspension, 'w' for a new window size. The
// result of the write is dropped because a full pipe already holds enough to wake the poll.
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
    // The default action goes back and the signal is raised again, so that the parent process sees
    // a death by that signal and not an ordinary exit. SA_NODEFER, set at installation, leaves the
    // signal unblocked, so the raise acts here.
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
    // With the signal ignored, a raised one would pass without effect and the program would run on
    // without its terminal.
    if (before.sa_handler == SIG_IGN) before.sa_handler = SIG_DFL;
    sigaction(signo, &before, nullptr);
    errno = saved_errno;
    // A real fault happens again on return; a sent signal is raised anew.
    const bool fault = signo != SIGABRT && info && info->si_code > 0;
    // The kernel gives a real fault a positive si_code; returning then repeats the faulting
    // instruction under the earlier handler, which sees the original place. A signal sent by kill
    // has code 0 and would not come again, nor would an abort, so these are raised here.
    if (!fault) raise(signo);
}

// Hands the terminal back, stops the process with the default action, and takes the terminal again
// when the process is continued. All of this happens within one call of the handler.
void on_stop(int) {
    const int saved_errno = errno;
    if (sig.active) hand_back_terminal();
    struct sigaction dfl {}, mine {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // The current action is saved in mine, so that the same handler and flags return after the
    // stop.
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    // A signal is blocked while its own handler runs, so without this the raise would only leave
    // SIGTSTP pending and the process would not stop here.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stops here until continued
    // Blocked again before the handler returns to its place, so that a second stop cannot nest
    // inside this one.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    if (sig.active) {
        // The modes come first, then the bytes that take the screen. The redraw itself is left to
        // next_key through the pipe, because curses cannot be called from a handler.
        tcsetattr(STDIN_FILENO, TCSANOW, &sig.program_modes);
        write_all(STDOUT_FILENO, sig.resume, sig.resume_len);
        wake('c');
    }
    errno = saved_errno;
}

// Also covers stops that on_stop does not see, such as SIGSTOP, which cannot be caught. After an
// ordinary suspension both handlers may send a byte; bytes read together lead to one repaint.
void on_continue(int) {
    const int saved_errno = errno;
    wake('c');
    errno = saved_errno;
}

// Only leaves a note; follow_size asks for the new size later, outside the handler.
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

// Relies on remember_handlers having run, since original_action decides which signals stay
// ignored.
void install_handlers() {
    for (int s : fatal_signals)
        if (original_action[s].sa_handler != SIG_IGN)  // left ignored, as nohup asks
            install(s, on_fatal, SA_RESETHAND | SA_NODEFER);
    // SA_ONSTACK needs this registered stack. When the normal stack has overflowed, there is no
    // room left on it for the handler's frame.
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
    // SA_RESTART resumes interrupted reads and writes, but poll still returns EINTR, which
    // next_key therefore checks for.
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
    // tigetstr answers null for a missing string and -1 for a name that is not a string
    // capability; callers need to test only for null.
    return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

// A terminfo string as raw bytes: padding ("$<5>") is for tputs only.
void append_raw(std::string& out, const char* s) {
    // Null adds nothing, so results of capability can be passed in unchecked.
    if (!s) return;
    for (const char* p = s; *p; ++p) {
        // Skips a complete padding mark: "A$<50/>B" becomes "AB". A "$<" that is not closed after
        // its digits and signs is copied as it stands.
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
        // The whole value must be a number: "50ms", "-5" and an empty value fall through to the
        // default, and 20000 is cut to 10000.
        if (end != env && *end == '\0' && v >= 0) return v > 10000 ? 10000 : int(v);
    }
    return 25;
}

// present keeps a copy of the wanted screen and draw sends the cells that differ from it. next_key
// waits for keys and also carries out the resizes and resumptions noted by the handlers, so the
// screen follows the window only while keys are being asked for. close must run before deletion,
// as the destructor does not end curses.
class terminal final : public console_backend {
public:
    terminal(SCREEN* screen, bool utf8);
    ~terminal() override;
    void present(const screen_model& screen) override;
    int next_key(bool wait) override;

    void close();

private:
    void draw();
    void draw_notice();
    void place_cursor();
    void repaint_all();
    void take_wakeups();
    void follow_size();
    void read_input();

    SCREEN* screen_;
    colour_mode colours_ = colour_mode::none;
    wchar_t glyph_[256];
    key_decoder keys_;
    int escape_delay_;
    // When the last read that left a key sequence unfinished came in; it has meaning only while
    // keys_.waiting() holds.
    std::chrono::steady_clock::time_point held_since_;
    bool gone_ = false;  // the terminal hung up

    screen_model last_ {};  // what the program last asked to show
    bool have_last_ = false;
    // Ignored while drawn_valid_ is false; every cell then counts as changed.
    cell drawn_[screen_rows][screen_cols];  // what stands on the terminal
    bool drawn_valid_ = false;
    bool notice_shown_ = false;
    int cursor_visibility_ = -1;  // as last sent; -1 unknown
    int cursor_style_ = -1;
    const char* cursor_style_cap_;  // "Ss", when the terminal has it
};

// Needs newterm to have run, because it reads the terminal description and writes to stdscr.
terminal::terminal(SCREEN* screen, bool utf8) : screen_(screen), keys_(utf8), escape_delay_(escape_delay_ms()) {
    for (int i = 0; i < 256; ++i) {
        const char32_t cp = cp437_to_unicode[i];
        // Glyphs the locale cannot show one cell wide go as ASCII.
        glyph_[i] = (utf8 && wcwidth(wchar_t(cp)) == 1) ? wchar_t(cp) : wchar_t(ascii_glyph(uint8_t(i)));
    }
    cursor_style_cap_ = capability("Ss");

    static const struct {
        const char* name;
        int key;
    } key_caps[] = {
        {"kf1", key_f1},     {"kf2", key_f2},      {"kf3", key_f3},     {"kf4", key_f4},     {"kf5", key_f5},
        {"kf6", key_f6},     {"kf7", key_f7},      {"kf8", key_f8},     {"kf9", key_f9},     {"kf10", key_f10},
        {"kf11", key_f11},   {"kf12", key_f12},    {"kcuu1", key_up},   {"kcud1", key_down}, {"kcub1", key_left},
        {"kcuf1", key_right}, {"khome", key_home}, {"kend", key_end},   {"kich1", key_ins},  {"kdch1", key_del},
        {"kpp", key_pgup},   {"knp", key_pgdn},    {"kcbt", key_shift_tab},
    };
    for (const auto& k : key_caps)
        if (const char* s = capability(k.name)) keys_.add_sequence(s, k.key);

    if (has_colors() && start_color() == OK) {
        // Pair 0 belongs to curses, hence the strict comparison: if N pairs are needed, the
        // terminal must offer at least N + 1. COLORS and COLOR_PAIRS are set by start_color, which
        // has to come first.
        if (COLORS >= 16 && COLOR_PAIRS > pairs_needed(colour_mode::sixteen))
            colours_ = colour_mode::sixteen;
        else if (COLORS >= 8 && COLOR_PAIRS > pairs_needed(colour_mode::eight))
            colours_ = colour_mode::eight;
        // Blank areas are black, whatever the terminal's own theme.
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        for (int a = 0; a < 128; ++a) {
            const cell_look look = attr_look(uint8_t(a), colours_);
            // init_pair does not take pair 0; its colours were set by assume_default_colors above.
            if (look.pair > 0) init_pair(short(look.pair), short(look.fg), short(look.bg));
        }
    }
    // The look of attribute 7 becomes the window's background, so each later werase fills with it.
    const cell_look blank = attr_look(7, colours_);
    cchar_t bg;
    const wchar_t space[2] = {L' ', 0};
    setcchar(&bg, space, blank.reverse ? A_REVERSE : A_NORMAL, short(blank.pair), nullptr);
    wbkgrnd(stdscr, &bg);
    werase(stdscr);
}

terminal::~terminal() = default;

void terminal::present(const screen_model& screen) {
    // Kept so that a resize or a resumption can redraw without the caller.
    last_ = screen;
    have_last_ = true;
    draw();
}

void terminal::draw() {
    // A terminal of 24 lines gets the notice. last_ stays as it is, so the program's screen
    // returns once the window is large enough.
    if (LINES < screen_rows || COLS < screen_cols) {
        if (!notice_shown_) draw_notice();
        if (cursor_visibility_ != 0) {
            curs_set(0);
            cursor_visibility_ = 0;
        }
        refresh();
        return;
    }
    if (notice_shown_) {
        werase(stdscr);
        notice_shown_ = false;
        // The notice has overwritten cells that drawn_ still describes.
        drawn_valid_ = false;
    }
    if (have_last_) {
        cchar_t run[screen_cols];
        for (int r = 0; r < screen_rows; ++r) {
            int c = 0;
            while (c < screen_cols) {
                if (drawn_valid_ && drawn_[r][c] == last_.cells[r][c]) {
                    ++c;
                    continue;
                }
                const int start = c;
                int n = 0;
                // Runs of changed cells, each in one call.
                while (c < screen_cols && !(drawn_valid_ && drawn_[r][c] == last_.cells[r][c])) {
                    const cell& x = last_.cells[r][c];
                    const cell_look look = attr_look(x.attr, colours_);
                    attr_t a = A_NORMAL;
                    if (look.bold) a |= A_BOLD;
                    if (look.reverse) a |= A_REVERSE;
                    const wchar_t w[2] = {glyph_[x.ch], 0};
                    setcchar(&run[n++], w, a, short(look.pair), nullptr);
                    drawn_[r][c] = x;
                    ++c;
                }
                // If only columns 10 to 12 changed, start is 10 and n is 3. This call copies
                // finished cells and stops at the right edge without wrapping, so the last column
                // does not spill into the next row.
                mvadd_wchnstr(r, start, run, n);
            }
        }
        drawn_valid_ = true;
        // Comes after the cells, because writing them moves the window's cursor and refresh leaves
        // the terminal's cursor where the window has it.
        place_cursor();
    }
    refresh();
}

void terminal::draw_notice() {
    werase(stdscr);
    char text[128];
    std::snprintf(text, sizeof text, "Pitcard needs a terminal of at least 80x25; this one is %dx%d.", COLS, LINES);
    // Wrapped at spaces so that every word stays whole in a narrow terminal.
    int row = 0, col = 0;
    for (const char* p = text; *p && row < LINES;) {
        const char* end = p;
        while (*end && *end != ' ') ++end;
        const int len = int(end - p);
        // With 20 columns, "Pitcard needs a " brings col to 16; "terminal" has 8 letters, 24 is
        // more than 20, so it starts the next row.
        if (col > 0 && col + len > COLS) {
            col = 0;
            ++row;
        }
        for (; p < end && row < LINES; ++p) {
            // Reached inside a word only when the word is wider than the whole terminal; it is
            // then broken at the edge.
            if (col >= COLS) {
                col = 0;
                ++row;
                if (row >= LINES) break;
            }
            mvaddch(row, col++, chtype(static_cast<unsigned char>(*p)));
        }
        while (*p == ' ') {
            ++p;
            // A space at the start or past the end of a row takes no column.
            if (col > 0 && col < COLS) ++col;
        }
    }
    notice_shown_ = true;
    drawn_valid_ = false;
}

void terminal::place_cursor() {
    const int visible = last_.cursor_visible() ? 1 : 0;
    if (visible && cursor_style_cap_) {
        // Start line 6 or below is the underline; higher up, a block.
        // Blinking, as the PC's hardware cursor did.
        const int style = last_.cursor_start >= 6 ? 3 : 1;
        if (style != cursor_style_) {
            putp(tiparm(cursor_style_cap_, style));
            cursor_style_ = style;
        }
    }
    if (visible != cursor_visibility_) {
        curs_set(visible);
        cursor_visibility_ = visible;
    }
    // move refuses a position outside the window and would leave the cursor where the last cells
    // were written, so the position is clamped first.
    int row = last_.cursor_row, col = last_.cursor_col;
    if (row < 0) row = 0;
    if (row >= screen_rows) row = screen_rows - 1;
    if (col < 0) col = 0;
    if (col >= screen_cols) col = screen_cols - 1;
    move(row, col);
}

void terminal::repaint_all() {
    // Makes the next refresh clear the terminal and send everything, instead of comparing with
    // what curses believes is there.
    clearok(curscr, TRUE);
    drawn_valid_ = false;
    notice_shown_ = false;
    draw();
}

void terminal::follow_size() {
    struct winsize ws {};
    // When the size cannot be read or is reported as zero, the old one stays. resize_term, unlike
    // resizeterm, puts no KEY_RESIZE into the library's input.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
}

void terminal::take_wakeups() {
    char buf[64];
    bool resized = false, resumed = false;
    ssize_t n;
    // Drains the pipe, so that a burst of signals while a window is dragged costs one repaint and
    // not one for each.
    while ((n = read(sig.wake_read, buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; ++i) (buf[i] == 'c' ? resumed : resized) = true;
    if (!resized && !resumed) return;
    if (resumed) {
        // The suspension showed the cursor and reset its style: bring the
        // library's idea of the cursor in line with that before drawing.
        curs_set(1);
        cursor_visibility_ = 1;
        cursor_style_ = -1;
    }
    // The size must be right before the repaint, since draw chooses between notice and screen by
    // LINES and COLS.
    follow_size();
    repaint_all();
}

void terminal::read_input() {
    char buf[256];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            keys_.feed(std::string_view(buf, size_t(n)));
            // The wait starts anew with each read that leaves a sequence unfinished, so a slow
            // sequence is timed from its latest bytes.
            if (keys_.waiting()) held_since_ = std::chrono::steady_clock::now();
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        // End of input or an error: the terminal is gone. That is a hangup.
        gone_ = true;
        // With on_fatal installed the program ends here. If SIGHUP was ignored at the start, raise
        // returns and next_key goes on through gone_.
        raise(SIGHUP);
        return;
    }
}

// Decoded keys go out before anything new is read. With wait false it returns -1 when nothing is
// ready, even if part of a sequence is held; a later call picks that up.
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
                continue;
            }
            // With a delay of 25 ms and an Esc that came 10 ms ago, the poll waits 15 ms more; the
            // next turn then tells the decoder that nothing followed.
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
        // When waiting, a poll that ran out means the escape delay is over, and the loop goes
        // round to settle the held bytes.
        if (n == 0 && !wait) return -1;
    }
}

void terminal::close() {
    // Built while the terminal description is still at hand.
    std::string after;
    append_raw(after, capability("sgr0"));
    if (colours_ != colour_mode::none) {
        // The colours are set before the clear, since many terminals erase with the current
        // background.
        if (const char* setaf = capability("setaf")) append_raw(after, tiparm(setaf, COLOR_WHITE));
        if (const char* setab = capability("setab")) append_raw(after, tiparm(setab, COLOR_BLACK));
    }
    append_raw(after, capability("clear"));
    append_raw(after, capability("sgr0"));
    if (cursor_style_ >= 0)
        if (const char* se = capability("Se")) putp(se);

    // Lowered before the teardown, and the old handlers return before endwin, so that no handler
    // of ours writes into a screen already given back.
    sig.active = 0;
    put_back_handlers();
    endwin();
    tcsetattr(STDIN_FILENO, TCSANOW, &sig.shell_modes);
    // Whatever stdio still holds must go out before the direct write below, or the two would
    // arrive in the wrong order.
    std::fflush(stdout);
    write_all(STDOUT_FILENO, after.data(), after.size());
    delscreen(screen_);
    screen_ = nullptr;
}

terminal* current = nullptr;

}  // namespace

console_backend* terminal_open(std::string& error) {
    // There is one terminal: a second open returns the same backend, and a single terminal_close
    // ends it.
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

    // Must come before newterm, because ncurses installs signal handlers of its own and those
    // would be remembered instead.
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
    // Turns off the translation of carriage return to newline, so Enter arrives as a carriage
    // return.
    nonl();
    intrflush(stdscr, FALSE);
    // Keeps the eighth bit of input bytes, which UTF-8 and other 8-bit text need.
    meta(stdscr, TRUE);
    keypad(stdscr, TRUE);  // the key strings of the description hold in this mode
    typeahead(-1);         // we read the keys; the library must not wait for them
    def_prog_mode();

    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    current = new terminal(screen, utf8);

    // Prepared now, written by the handlers as they stand.
    std::string restore;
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
    // A text too long for its buffer is dropped whole, since a piece cut inside an escape sequence
    // could leave the terminal in a strange state.
    if (restore.size() > sizeof sig.restore) restore.clear();
    if (resume.size() > sizeof sig.resume) resume.clear();
    std::memcpy(sig.restore, restore.data(), restore.size());
    sig.restore_len = restore.size();
    std::memcpy(sig.resume, resume.data(), resume.size());
    sig.resume_len = resume.size();
    // Read after all the mode calls above, so that on_stop brings back exactly these settings.
    tcgetattr(STDIN_FILENO, &sig.program_modes);
    sig.wake_read = wake_pipe[0];
    sig.wake_write = wake_pipe[1];
    // Everything the handlers read is in place by now; raising the flag or installing them earlier
    // would let a signal use half-filled buffers.
    sig.active = 1;
    install_handlers();
    return current;
}

void terminal_close() {
    if (!current) return;
    // Has to come before the pipe is closed: it puts the old handlers back, after which no handler
    // here can write to the closed descriptor.
    current->close();
    delete current;
    current = nullptr;
    ::close(sig.wake_read);
    ::close(sig.wake_write);
    sig.wake_read = sig.wake_write = -1;
}
