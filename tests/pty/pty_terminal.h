// A real terminal for end-to-end tests and benchmarks: runs a program in a
// pseudo-terminal and feeds everything it writes to libvterm, a complete
// terminal emulator, so a test reads back the cells a user would see.
//
// Typical use:
//
//     temp_dir dir;
//     pty_options opt;
//     opt.program = copy_program(PITCARD_BINARY, dir.path());
//     opt.cwd = dir.path();
//     pty_terminal term(opt);
//     ASSERT_TRUE(term.wait_for([&] { return term.text(5, 21, 6) == "Create"; }));
//     term.send("n");
//     ...
//     ASSERT_TRUE(term.wait_exit());
//     EXPECT_EQ(term.exit_code(), 0);
//
// Rules that keep such tests reliable:
// - Keys sent before the program has painted its first screen are lost
//   (the terminal is being set up): always wait for a screen state first.
// - Never sleep a fixed time; wait for a screen state (wait_for) or for the
//   program to sit waiting for a key (wait_idle).
// - Coordinates are 1-based, column first, as in the console API.
//
// This header does not depend on GoogleTest, so benchmarks can use it too.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process_view.h"

struct VTerm;
struct VTermScreen;

// How long a wait lasts before it gives up; generous because the sanitizer
// build runs the program several times slower.
constexpr int pty_default_timeout_ms = 15000;

struct pty_options {
    std::string program;            // the executable (a bare name is looked up in PATH)
    std::vector<std::string> args;  // argv[1] on
    std::string cwd;                // working directory; empty keeps ours
    // Environment changes applied over ours after the defaults (TERM
    // xterm-256color, LANG and LC_ALL C.UTF-8, no LINES, COLUMNS or
    // ESCDELAY): "NAME=value" sets, a bare "NAME" removes.
    std::vector<std::string> env;
    int cols = 80;
    int rows = 25;
    // Fed to the emulator before the program starts, as what a shell left
    // on the screen (UTF-8 and escape sequences).
    std::string preamble;
    // Standard input from a pipe holding stdin_data (then closed) instead
    // of the terminal; output and errors still go to the terminal.
    bool stdin_pipe = false;
    std::string stdin_data;
    // Show a bold dark foreground as its bright colour, as an 8-colour
    // terminal would. Off: bold is only bold.
    bool bold_is_bright = false;
    // The emulator answers the program's queries (cursor position, device
    // attributes, modes) as a terminal would. Off: the answers are
    // dropped, as by a terminal that knows none of those queries.
    bool answer_queries = true;
    // Resource limits set in the child before the program starts, as
    // `ulimit` would (RLIMIT_FSIZE in bytes, RLIMIT_CORE ...).
    std::vector<std::pair<int, rlim_t>> limits;
    // Signals ignored when the program starts, as nohup leaves SIGHUP.
    std::vector<int> ignored_signals;
    // Standard input on a second pseudo-terminal of its own instead of the
    // one the emulator shows (output and errors stay on that one).
    bool stdin_other_terminal = false;
    // Standard input opened anew as /dev/tty (the same terminal by another
    // name), as `program </dev/tty` in a script gives it.
    bool stdin_dev_tty = false;
    // The terminal's descriptor non-blocking (O_NONBLOCK), as another
    // program sharing it may have left it: a write it cannot take at once
    // fails with EAGAIN rather than waiting.
    bool nonblocking = false;
    // The program under a small shell with job control, as from an
    // interactive shell: in a process group of its own in the foreground,
    // so Ctrl-Z stops it (a process group no shell waits for is never
    // stopped by the terminal's signals). When it stops, the shell takes
    // the terminal back in the modes it found; foreground() continues it.
    bool job_control = false;
    // The user the program runs as (that number as its user and group id,
    // no other groups), for the cases of files that belong to another user;
    // the terminal is given to that user first. Only when the tests run as
    // root; -1: the tests' own.
    long run_as = -1;
    // Where the harness reads how the program is doing (asleep, stopped,
    // what it has read), for wait_idle and wait_stopped. Without it (no
    // /proc on the system, or a folder that is not one) they wait for the
    // program to be running and silent for a while instead.
    std::string proc = "/proc";
    // Starts the program again, up to this many starts in all, when it
    // ends before it writes a byte and not with exit status 0: for wine,
    // whose loader now and then dies at its start without a word. The
    // constructor then waits for the first byte; each new start is told
    // on standard error.
    int start_attempts = 1;
};

// Screen colour values besides the DOS colours 0 to 15.
constexpr int pty_default_colour = -1;  // the terminal's default (no colour set)
constexpr int pty_other_colour = -2;    // RGB or a palette entry above 15

class pty_terminal {
public:
    explicit pty_terminal(const pty_options& options);
    ~pty_terminal();  // kills the process group if still running and reaps
    pty_terminal(const pty_terminal&) = delete;
    pty_terminal& operator=(const pty_terminal&) = delete;

    // False when the program could not be started; error() tells why.
    bool started() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    pid_t pid() const { return program_; }

    // --- Input -----------------------------------------------------------
    // Bytes as the terminal sends them for keys: "y", "\r", "\x1b", "\x1bOP"
    // (F1), "\x1b[A" (Up), "\x03" (Ctrl-C).
    void send(std::string_view bytes);
    // Sends a signal to the program's process group.
    void signal(int sig);
    // With job_control: as the shell's `fg` once the program has stopped.
    void foreground();
    // Sets the pty's line discipline modes, as a shell does when it takes
    // the terminal back from a stopped job.
    bool set_modes(const struct termios& modes);
    // New window size: the emulator follows and the program gets SIGWINCH.
    void resize(int cols, int rows);

    // --- Waiting ---------------------------------------------------------
    // Reads what the program wrote, waiting up to timeout_ms for the first
    // byte. True when anything was read.
    bool pump(int timeout_ms);
    // Keeps reading until done() holds; false on timeout or when the
    // program has gone and done() still fails.
    bool wait_for(const std::function<bool()>& done, int timeout_ms = pty_default_timeout_ms);
    // wait_for with text(col, row, size) == utf8.
    bool wait_for_text(int col, int row, std::string_view utf8, int timeout_ms = pty_default_timeout_ms);
    // Waits until the program sits waiting for input: it has read every
    // byte sent so far, it is asleep, and all its output has been read.
    // (A program that drops typed-ahead bytes never gets there.) After a
    // lone Esc the program waits out its Esc delay for more bytes, which
    // looks the same: wait for the screen to show the Esc instead.
    bool wait_idle(int timeout_ms = pty_default_timeout_ms);
    // Keeps reading until the program has ended, then reaps it. True once
    // it has been reaped (at once if it already was).
    bool wait_exit(int timeout_ms = pty_default_timeout_ms);
    // Keeps reading until the program is stopped (SIGSTOP, SIGTSTP ...).
    bool wait_stopped(int timeout_ms = pty_default_timeout_ms);

    // --- How it ended (valid after wait_exit returned true) ---------------
    bool exited() const { return reaped_; }
    int wait_status() const { return status_; }
    int exit_code() const;    // -1 unless it ended through exit
    int exit_signal() const;  // 0 unless a signal ended it

    // --- The screen (1-based column and row) ------------------------------
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    char32_t ch(int col, int row) const;                           // Unicode; blank cells read ' '
    int cp437(int col, int row) const;                             // code page 437 byte, -1 when it has none
    std::string text(int col, int row, int len = -1) const;        // UTF-8, to the row's end when -1
    std::string text_cp437(int col, int row, int len = -1) const;  // '?' where a cell has no form
    // Colours as seen (reverse video applied), as DOS colour numbers 0..15,
    // or pty_default_colour / pty_other_colour.
    int fg(int col, int row) const;
    int bg(int col, int row) const;
    // The DOS attribute byte (background * 16 + foreground), or -1 when
    // either colour is not a DOS colour (the terminal's default, say).
    int attr(int col, int row) const;
    bool bold(int col, int row) const;
    bool blink(int col, int row) const;
    bool underline(int col, int row) const;
    // The whole screen, one line per row, for failure messages.
    std::string dump() const;
    // The cells of a rectangle as (cp437, attr) pairs, row by row.
    std::vector<std::pair<int, int>> block(int left, int top, int right, int bottom) const;

    // --- Cursor and modes ------------------------------------------------
    int cursor_col() const;
    int cursor_row() const;
    bool cursor_visible() const { return cursor_visible_; }
    int cursor_shape() const { return cursor_shape_; }  // 1 block, 2 underline, 3 bar
    bool altscreen() const { return altscreen_; }
    // The pty's line discipline modes as the program left them (works after
    // the program has gone too). False when they cannot be read.
    bool modes(struct termios& out) const;

    // --- Raw output ------------------------------------------------------
    const std::string& output() const { return output_; }
    size_t output_bytes() const { return output_.size(); }
    // When the last byte arrived (for response times in benchmarks).
    std::chrono::steady_clock::time_point last_output_at() const { return last_output_at_; }
    int master_fd() const { return master_; }

private:
    void start(const pty_options& options);
    bool ended_without_a_word();
    void forget_the_run();
    void settle_after_hang_up();
    std::string how_it_ended() const;
    void feed(const char* data, size_t len);
    void drain();
    bool reap(bool block);
    // The program as /proc shows it; known false when it does not.
    process_view look() const;

    friend struct pty_callbacks;

    int master_ = -1;
    int other_master_ = -1;   // the second pty's, with stdin_other_terminal
    int shell_control_ = -1;  // with job_control: the shell's `fg`
    pid_t pid_ = -1;          // the child reaped: the program, or the shell it runs under
    pid_t program_ = -1;      // the program: its group gets the signals, its /proc is read
    bool reaped_ = false;
    bool hung_up_ = false;  // the pty reported EIO: no more output will come
    int status_ = 0;
    std::string error_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int cols_ = 80;
    int rows_ = 25;
    bool bold_is_bright_ = false;
    bool answer_queries_ = true;
    std::string proc_;
    bool cursor_visible_ = true;
    int cursor_shape_ = 1;
    bool altscreen_ = false;
    std::string output_;
    std::chrono::steady_clock::time_point last_output_at_{};
    // The program's count of bytes read once it has taken all we sent.
    long rchar_goal_ = 0;
};

// A fresh directory under the system's temporary folder, removed with
// everything in it at the end of the object's life.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Copies an executable into dir under name and returns the copy's path.
// The program keeps its settings beside its own file, so each test runs a
// private copy. Empty on failure.
std::string copy_program(const std::string& source, const std::string& dir, const std::string& name = "pitcard");

// A run without a terminal: standard input from stdin_data through a pipe,
// output and errors collected.
struct plain_run {
    int status = -1;  // wait status
    std::string out;
    std::string err;
    int exit_code() const;  // -1 unless it ended through exit
};
plain_run run_without_terminal(const pty_options& options, const std::string& stdin_data = "",
                               int timeout_ms = pty_default_timeout_ms);

// The modes a fresh pseudo-terminal starts with (line mode, echo, flow
// control, the usual control characters), as a shell leaves a terminal.
bool fresh_pty_modes(struct termios& out);

// Small file helpers for tests.
std::string read_file(const std::string& path);  // empty when missing
bool write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// n bytes that deflate to about half, and slowly (runs of four letters
// among noise): a big hotlap, as laps with their telemetry are.
std::string slow_to_pack(size_t n);
