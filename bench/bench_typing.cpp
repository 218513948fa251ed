// Bytes and latency per editing key in a 50-cell text field, through the
// real terminal backend. A child process opens the terminal in a pty,
// paints a field and runs edit_field; this process plays the terminal
// (libvterm), sends one key at a time and counts what comes back until the
// screen shows the key's effect.
//
//   bench_typing [-v] [rounds] (default 300; each round: a character typed at
//                              the end of the text, Backspace, Left, Right;
//                              -v echoes what the program sends)
#if __has_include(<vterm.h>)
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/keys.h"
#include "console/line_editor.h"
#include "console/terminal_backend.h"

namespace {

constexpr int field_col = 25, field_row = 8, field_width = 50;
const char start_text[] = "Pitcard typing bench";  // 20 characters
constexpr int start_len = sizeof start_text - 1;

using bench_clock = std::chrono::steady_clock;

[[noreturn]] void child_main() {
    std::string error;
    console_backend* backend = terminal_open(error);
    if (!backend) {
        std::fprintf(stderr, "terminal_open: %s\n", error.c_str());
        _exit(2);
    }
    console_attach(backend);
    textattr(31);
    clrscr();
    char text[80];
    std::strcpy(text, start_text);
    edit_field(field_col, field_row, text, sizeof text, field_width, 112, 31);
    terminal_close();
    _exit(0);
}

struct terminal {
    int fd = -1;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    size_t bytes = 0;  // read from the program since the last reset
    bool trace = false;  // echo what the program sends, escaped, to stderr

    void open(int master) {
        fd = master;
        vt = vterm_new(25, 80);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    ~terminal() {
        if (vt) vterm_free(vt);
    }

    // Whatever the emulated keyboard produced goes to the program.
    void flush_keys() {
        char buf[64];
        size_t n;
        while ((n = vterm_output_read(vt, buf, sizeof buf)) > 0) {
            for (size_t off = 0; off < n;) {
                ssize_t w = write(fd, buf + off, n - off);
                if (w <= 0) return;
                off += size_t(w);
            }
        }
    }

    // Reads until ok() holds; false when the program went quiet for 5 s.
    bool wait_for(const std::function<bool()>& ok) {
        while (!ok())
            if (!read_some(5000)) return false;
        return true;
    }

    // Takes what the program still sends for the last key (the terminal
    // library may finish its update in a second write), until it has been
    // quiet for quiet_ms.
    void drain(int quiet_ms) {
        while (read_some(quiet_ms)) {
        }
    }

    // One read of what the program sent, fed to the emulated screen; false
    // when nothing came within timeout_ms or the program has gone.
    bool read_some(int timeout_ms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        bytes += size_t(n);
        if (trace) {
            for (ssize_t i = 0; i < n; ++i) {
                unsigned char ch = (unsigned char)buf[i];
                if (ch == 27)
                    std::fputs("\\e", stderr);
                else if (ch < 32 || ch > 126)
                    std::fprintf(stderr, "\\x%02x", ch);
                else
                    std::fputc(ch, stderr);
            }
            std::fputc('\n', stderr);
        }
        vterm_input_write(vt, buf, size_t(n));
        return true;
    }

    uint32_t char_at(int col, int row) const {  // 1-based
        VTermScreenCell c;
        vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &c);
        return c.chars[0] ? c.chars[0] : ' ';
    }
    // The screen as text, to show what the program printed when it failed.
    void dump() const {
        for (int r = 1; r <= 25; ++r) {
            std::string line;
            for (int c = 1; c <= 80; ++c) {
                uint32_t ch = char_at(c, r);
                line += ch < 128 ? char(ch) : '?';
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty()) std::fprintf(stderr, "  |%s\n", line.c_str());
        }
    }
    bool cursor_at(int col, int row) const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        return pos.col == col - 1 && pos.row == row - 1;
    }
};

struct samples {
    const char* name;
    std::vector<size_t> bytes;
    std::vector<double> micros;
};

template <class T>
T percentile(std::vector<T> v, double q) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    bool trace = argc > 1 && std::strcmp(argv[1], "-v") == 0;
    if (trace) --argc, ++argv;
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    setenv("TERM", "xterm-256color", 1);
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (pid == 0) child_main();

    terminal term;
    term.open(master);
    term.trace = trace;
    int p = start_len;
    if (!term.wait_for([&] {
            return term.char_at(field_col, field_row) == 'P' && term.cursor_at(field_col + p, field_row);
        })) {
        std::fprintf(stderr, "the field never appeared; the terminal shows:\n");
        term.dump();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return 1;
    }
    std::printf("first paint of the field: %zu bytes\n", term.bytes);

    samples typed{"character at the end", {}, {}}, backspace{"Backspace", {}, {}}, left{"Left", {}, {}},
        right{"Right", {}, {}};

    // One key: send it, then read until the screen shows expect().
    auto measure = [&](samples& s, const std::function<void()>& press, const std::function<bool()>& expect) {
        term.bytes = 0;
        auto t0 = bench_clock::now();
        press();
        term.flush_keys();
        if (!term.wait_for(expect)) {
            std::fprintf(stderr, "%s: the screen never showed the key's effect; it shows:\n", s.name);
            term.dump();
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            std::exit(1);
        }
        auto t1 = bench_clock::now();
        term.drain(2);
        s.bytes.push_back(term.bytes);
        s.micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    };

    const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < rounds; ++i) {
        uint32_t c = uint32_t(letters[i % 26]);
        measure(typed, [&] { vterm_keyboard_unichar(term.vt, c, VTERM_MOD_NONE); },
                [&] { return term.char_at(field_col + p, field_row) == c && term.cursor_at(field_col + p + 1, field_row); });
        ++p;
        measure(backspace, [&] { vterm_keyboard_key(term.vt, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE); },
                [&] { return term.char_at(field_col + p - 1, field_row) == ' ' && term.cursor_at(field_col + p - 1, field_row); });
        --p;
        measure(left, [&] { vterm_keyboard_key(term.vt, VTERM_KEY_LEFT, VTERM_MOD_NONE); },
                [&] { return term.cursor_at(field_col + p - 1, field_row); });
        --p;
        measure(right, [&] { vterm_keyboard_key(term.vt, VTERM_KEY_RIGHT, VTERM_MOD_NONE); },
                [&] { return term.cursor_at(field_col + p + 1, field_row); });
        ++p;
    }

    vterm_keyboard_key(term.vt, VTERM_KEY_ESCAPE, VTERM_MOD_NONE);
    term.flush_keys();
    // Drain until the child has gone, so it is never left blocked on output.
    term.wait_for([] { return false; });
    int status = 0;
    waitpid(pid, &status, 0);

    std::printf("%d rounds in a %d-cell field, text of %d characters\n", rounds, field_width, start_len);
    std::printf("%-22s %8s %8s %8s %12s %12s %12s\n", "key", "bytes p50", "p90", "max", "latency p50", "p90", "max");
    bool aims_met = true;
    for (samples* s : {&typed, &backspace, &left, &right}) {
        size_t b50 = percentile(s->bytes, 0.5);
        double l50 = percentile(s->micros, 0.5);
        std::printf("%-22s %8zu %8zu %8zu %9.1f us %9.1f us %9.1f us\n", s->name, b50, percentile(s->bytes, 0.9),
                    percentile(s->bytes, 1.0), l50, percentile(s->micros, 0.9), percentile(s->micros, 1.0));
        if (l50 > 500.0) aims_met = false;
        if (s == &typed && b50 > 2) aims_met = false;
        if (s == &backspace && b50 > 4) aims_met = false;
    }
    std::printf("aims (typed <= 2 bytes, Backspace <= 4 bytes, latency <= 0.5 ms at the median): %s\n",
                aims_met ? "met" : "NOT met");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
#else
#include <cstdio>
int main() {
    std::puts("bench_typing needs libvterm");
    return 0;
}
#endif
