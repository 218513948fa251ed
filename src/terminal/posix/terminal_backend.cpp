// The real terminal behind the console. Its description comes from the
// system's terminfo or, where that has none, from the program's own
// (terminal_backend_probe chooses); its modes are set here. The painter
// sends the changed cells with the description's strings; the keys are
// read from the terminal directly and decoded by key_decoder; the signal
// handlers hand the terminal back on every way out that a handler can see.
#include "terminal/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/keys.h"
#include "terminal/key_decoder.h"
#include "terminal/posix/terminal_backend_probe.h"
#include "terminal/posix/terminal_backend_signals.h"
#include "terminal/terminal_backend_paint.h"
#include "terminal/terminal_description.h"
#include "terminal/terminal_render.h"

namespace {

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

// Whether the locale shows a character one cell wide.
bool shows_one_cell(char32_t cp) { return wcwidth(wchar_t(cp)) == 1; }

// How long the end of the program waits for an answer still on its way,
// which would otherwise land in the shell's input.
constexpr int answer_wait_ms = 100;

class terminal final : public console_backend {
public:
    terminal(const terminal_description& description, const struct termios& shell_modes, bool utf8);
    void present(const screen_model& screen) override;
    int next_key(bool wait) override;
    void bell() override { send("\a"); }

    void close();
    std::string scroll_reset() const { return painter_.scroll_reset(); }

private:
    void draw();
    // The terminal is too small for the screen: the notice shows.
    bool notice_up() const { return shown_rows(rows_, cols_) == 0; }
    void drop_typed_keys();
    void take_wakeups();
    void follow_size();
    void read_input();
    void take_reports();
    void await_answer();
    void send(const std::string& bytes);

    terminal_description description_;
    struct termios shell_modes_;  // as found at open
    colour_mode colours_;
    screen_painter painter_;
    key_decoder keys_;
    int escape_delay_;
    std::chrono::steady_clock::time_point held_since_;
    bool gone_ = false;           // the terminal hung up
    bool margins_asked_ = false;  // asked about margins, no answer yet
    int rows_ = 0, cols_ = 0;

    screen_model last_{};  // what the program last asked to show
    bool have_last_ = false;
    std::string out_;
};

// All of the bytes, waiting for a terminal slow to take them also where
// its descriptor is non-blocking (shared with the shell, another program
// may have left it so); only an error such as a hangup stops it.
void terminal::send(const std::string& bytes) { write_waiting(bytes.data(), bytes.size(), -1); }

terminal::terminal(const terminal_description& description, const struct termios& shell_modes, bool utf8)
    : description_(description),
      shell_modes_(shell_modes),
      colours_(colours_of(description)),
      painter_(description.paint, colours_, utf8, shows_one_cell),
      keys_(utf8),
      escape_delay_(escape_delay_ms()) {
    for (const auto& [bytes, key] : description_.keys) keys_.add_sequence(bytes, key);
    send(opening_sequence(description_, painter_.scroll_reset()));
    follow_size();
    // Margins stay off until the terminal says it has them; one that
    // never answers never gets them.
    if (!description_.paint.lr_margins.empty()) {
        send(margin_mode_query);
        margins_asked_ = true;
    }
}

void terminal::take_reports() {
    mode_report r;
    while (keys_.next_report(r)) {
        if (!margins_asked_) continue;
        const int answer = margins_answer(r);
        if (answer < 0) continue;
        margins_asked_ = false;
        painter_.use_margins(answer == 1);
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
    if (notice_up())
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
        rows_ = description_.rows;
        cols_ = description_.cols;
    }
}

void terminal::take_wakeups() {
    if (!take_signal_wakeups()) return;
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

// Keys typed at the notice reach nobody: the form they were meant for was
// not to be seen. Everything the terminal holds is read and dropped, so
// that none of it is taken once the window has grown.
void terminal::drop_typed_keys() {
    for (;;) {
        while (keys_.next() > 0) {
        }
        struct pollfd in = {STDIN_FILENO, POLLIN, 0};
        if (gone_ || poll(&in, 1, 0) <= 0 || !(in.revents & (POLLIN | POLLHUP | POLLERR))) return;
        read_input();
    }
}

int terminal::next_key(bool wait) {
    using namespace std::chrono;
    for (;;) {
        if (const int key = keys_.next(); key > 0) {
            if (!notice_up()) return key;
            continue;
        }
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
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
        const int n = poll(fds, 2, timeout);
        if (n < 0) {
            if (errno == EINTR) continue;
            gone_ = true;
            continue;
        }
        // Keys that came while the notice showed are dropped before a
        // resize that came with them can let them through.
        const bool input = fds[0].revents & (POLLIN | POLLHUP | POLLERR);
        const bool at_notice = notice_up();
        if (input && at_notice) {
            read_input();
            drop_typed_keys();
        }
        if (fds[1].revents & POLLIN) take_wakeups();
        if (input && !at_notice) read_input();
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
    stop_signal_handling();
    send(closing_sequence_before(description_));
    tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes_);
    send(closing_sequence_after(description_));
}

// Standard input and output on one terminal: the same device, or both
// the controlling terminal (one of them opened as /dev/tty, say).
bool same_terminal(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev) return true;
    const pid_t session = getsid(0);
    return session > 0 && tcgetsid(a) == session && tcgetsid(b) == session;
}

// The modes the program runs the terminal in, from the shell's: keys are
// keys, one at a time as they come, unechoed; Return is a carriage return
// and a line end sent is no carriage return. No output flow control
// (Ctrl-S would freeze the screen until Ctrl-Q), no quit character
// (Ctrl-\), none of the system's extensions (Ctrl-V quoting the next key;
// elsewhere Ctrl-Y's delayed suspend, Ctrl-T's status line, Ctrl-O). Ctrl-C
// and Ctrl-Z keep their signals, and what was typed before them stays.
struct termios program_modes_from(struct termios modes) {
    modes.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON);
    modes.c_oflag &= ~tcflag_t(ONLCR);
    modes.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_lflag |= tcflag_t(ISIG | NOFLSH);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
#if defined(_POSIX_VDISABLE)
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
#else
    modes.c_cc[VQUIT] = 0;
#endif
    return modes;
}

terminal* current = nullptr;
std::string note;  // for after the run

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
    if (!same_terminal(STDIN_FILENO, STDOUT_FILENO)) {
        error = "standard input and standard output are not the same terminal";
        return nullptr;
    }
    chosen_description chosen;
    if (!choose_terminal_description(std::getenv("TERM"), chosen, error)) return nullptr;
    struct termios shell_modes {};
    if (tcgetattr(STDIN_FILENO, &shell_modes) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return nullptr;
    }
    if (!prepare_signal_handling(error)) return nullptr;
    const struct termios modes = program_modes_from(shell_modes);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        stop_signal_handling();
        end_signal_handling();
        return nullptr;
    }

    const terminal_description& description = chosen.description;
    note = chosen.note;
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    current = new terminal(description, shell_modes, utf8);  // takes the screen

    // Prepared now, written by the handlers as they stand. A signal may
    // cut a paint short while it has a scroll region or margins set.
    signal_plan plan;
    plan.shell_modes = shell_modes;
    tcgetattr(STDIN_FILENO, &plan.program_modes);
    plan.hand_back = hand_back_sequence(description, current->scroll_reset());
    plan.screen_enter = description.screen_enter;
    plan.keypad_on = description.keypad_on;
    start_signal_handling(plan);
    return current;
}

void terminal_close() {
    if (!current) return;
    current->close();
    delete current;
    current = nullptr;
    end_signal_handling();
}

std::string terminal_note() { return current ? "" : note; }
