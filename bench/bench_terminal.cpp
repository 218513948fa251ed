// What the program costs a real terminal: the bytes it writes and the time
// it takes for the first full paint of the main screen, and for each kind of
// key in the hotlap cycle (a character typed into a field, Enter through a
// field, Esc, a prompt's answer, the help box, another hotlap).
//
//   bench_terminal [-v] [cycles] [starts]   (defaults 30 and 20; -v shows
//                                           the bytes of each kind of key once)
//
// The program runs in a pseudo-terminal read back by libvterm, from a
// private copy in a temporary folder (so its settings file lands there).
// A key's time runs from sending it to the last byte of the answer; a key
// is done when the program waits for the next one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pty/pty_terminal.h"

namespace {

using bench_clock = std::chrono::steady_clock;

struct samples {
    const char* name;
    std::vector<double> bytes;
    std::vector<double> ms;
};

bool verbose = false;

// Terminal output made readable: escapes as \e, other controls in hex.
std::string visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char buf[8];
        if (c == 0x1b)
            out += "\\e";
        else if (c < 32 || c == 127)
            std::snprintf(buf, sizeof buf, "\\x%02x", c), out += buf;
        else
            out += char(c);
    }
    return out;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double largest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

double ms_between(bench_clock::time_point a, bench_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

bool main_screen_complete(const pty_terminal& t) {
    return t.text(26, 1, 30) == "Grand Prix 2 - Pitcard Creator" && t.cp437(3, 3) == 218 && t.cp437(76, 22) == 217 &&
           t.cp437(80, 24) == 177 && t.text(16, 19, 8) == "Comment:" &&
           t.text(33, 25, 26) == "(L+R Arrows) Cycle options" && t.attr(80, 25) == 112;
}

bool prompt_waiting(const pty_terminal& t, const std::string& prompt) {
    const int len = int(prompt.size());
    return t.text(5, 21, len) == prompt && t.cursor_row() == 21 && t.cursor_col() == 5 + len;
}

const std::string sheet_prompt = "Create Pitcard (Y/N) ? ";
const std::string another_prompt = "Process another Hotlap (Y/N) ? ";

[[noreturn]] void fail(const pty_terminal& t, const std::string& what) {
    std::fprintf(stderr, "bench_terminal: %s; the terminal shows:\n%s", what.c_str(), t.dump().c_str());
    std::exit(1);
}

// Sends one key and waits until the program has answered it and waits for
// the next; done(), when given, must hold by then.
void measure(pty_terminal& t, samples& s, const std::string& key, const std::function<bool()>& done = nullptr) {
    const size_t before = t.output_bytes();
    const auto t0 = bench_clock::now();
    t.send(key);
    if (done && !t.wait_for(done)) fail(t, std::string(s.name) + ": the key's effect never showed");
    if (!t.wait_idle()) fail(t, std::string(s.name) + ": the program never waited again");
    const size_t bytes = t.output_bytes() - before;
    if (verbose && s.bytes.empty())
        std::fprintf(stderr, "%s: %s\n", s.name, visible(t.output().substr(before)).c_str());
    s.bytes.push_back(double(bytes));
    s.ms.push_back(bytes ? std::max(0.0, ms_between(t0, t.last_output_at())) : 0.0);
}

// The erase floor: the bytes of the screen the terminal shows now, drawn
// from a cleared one with xterm's strings as a careful hand would. Per row
// its runs of one attribute, each after one colour sequence holding only
// the colours that change; a run of spaces to the row's end as one erase
// to the end (el), any other as erase-characters (ech) and a move past
// it where that is shorter than the spaces; the cells the clear left as
// they must be (spaces, grey on black) not drawn at all; a move (cup) only
// where the next cell drawn is not where the cursor stands, or the cells
// between written again where that is shorter. The clear and its colours
// count; the terminal's modes and the cursor's shape and place do not.
size_t erase_floor(const pty_terminal& t) {
    const auto digits = [](int n) { return std::to_string(n).size(); };
    const auto cup = [&](int row, int col) { return 4 + digits(row) + digits(col); };  // ESC [ r ; c H
    size_t bytes = std::string("\x1b[0;37;40m\x1b[H\x1b[2J").size();
    int attr = 0x07, row = 1, col = 1;  // col 0: at the margin, where it stands depends on the terminal
    for (int r = 1; r <= t.rows() && r <= 25; ++r) {
        for (int c = 1; c <= 80;) {
            const int a = t.attr(c, r);
            const char32_t ch = t.ch(c, r);
            if (ch == U' ' && a == 0x07) {
                ++c;
                continue;
            }
            // Where the cursor must go: a jump, or the cells between again.
            if (row != r || col != c) {
                size_t move = cup(r, c);
                if (row == r && col > 0 && col < c) {
                    size_t again = 0;
                    for (int g = col; g < c; ++g) again += t.attr(g, r) == attr ? t.text(g, r, 1).size() : move + 1;
                    move = std::min(move, again);
                }
                bytes += move;
                row = r;
                col = c;
            }
            if (a != attr) {
                const bool fg = (a & 15) != (attr & 15), bg = (a >> 4) != (attr >> 4);
                bytes += 3 + 2 * (fg + bg) + (fg && bg);  // ESC [ 97 ; 44 m
                attr = a;
            }
            if (ch != U' ') {
                bytes += t.text(c, r, 1).size();
                col = ++c > 80 ? 0 : c;
                continue;
            }
            int end = c;
            while (end <= 80 && t.ch(end, r) == U' ' && t.attr(end, r) == a) ++end;
            const size_t spaces = size_t(end - c);
            const size_t el = end > 80 ? 3 : SIZE_MAX;                               // ESC [ K
            const size_t ech = 3 + digits(end - c) + (end <= 80 ? cup(r, end) : 0);  // ESC [ n X, then a jump
            bytes += std::min({spaces, el, ech});
            if (el < std::min(spaces, ech)) break;  // the row is done
            col = end > 80 ? 0 : end;
            c = end;
        }
    }
    return bytes;
}

void print_row(const samples& s) {
    std::printf("%-40s %5zu %9.0f %9.0f %9.2f %9.2f\n", s.name, s.bytes.size(), median(s.bytes), largest(s.bytes),
                median(s.ms), largest(s.ms));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "-v") {
        verbose = true;
        --argc;
        ++argv;
    }
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    temp_dir dir;
    pty_options options;
    options.program = copy_program(PITCARD_BINARY, dir.path());
    options.cwd = dir.path();
    if (options.program.empty()) {
        std::fprintf(stderr, "bench_terminal: cannot copy the program into a temporary folder\n");
        return 1;
    }

    // First paint: from starting the program to the whole main screen on
    // the terminal, the form waiting for its first key.
    samples paint{"first paint (start to main screen)", {}, {}};
    size_t floor_bytes = 0;
    for (int i = 0; i < starts; ++i) {
        const auto t0 = bench_clock::now();
        pty_terminal t(options);
        if (!t.started()) {
            std::fprintf(stderr, "bench_terminal: %s\n", t.error().c_str());
            return 1;
        }
        if (!t.wait_for([&] { return main_screen_complete(t); })) fail(t, "the main screen never appeared");
        if (!t.wait_idle()) fail(t, "the program never waited for a key");
        if (verbose && paint.bytes.empty()) std::fprintf(stderr, "%s: %s\n", paint.name, visible(t.output()).c_str());
        paint.bytes.push_back(double(t.output_bytes()));
        floor_bytes = erase_floor(t);
        paint.ms.push_back(ms_between(t0, t.last_output_at()));
    }

    samples typed{"character typed into a text field", {}, {}};
    samples esc{"Esc leaving a text field", {}, {}};
    samples enter{"Enter to the next field", {}, {}};
    samples answer{"n at the sheet prompt", {}, {}};
    samples help_open{"F1 at a prompt (help box shown)", {}, {}};
    samples help_close{"any key (help box closed)", {}, {}};
    samples again{"y at the continue prompt (form again)", {}, {}};
    samples closing{"n at the continue prompt (closing)", {}, {}};

    pty_terminal t(options);
    if (!t.wait_for([&] { return main_screen_complete(t); }) || !t.wait_idle()) fail(t, "no first screen");
    const std::string word = "ABCDEFGHIJ";
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // The hotlap field is the first the form visits.
        for (size_t i = 0; i < word.size(); ++i) {
            const std::string c(1, word[i]);
            const int col = 25 + int(i);
            measure(t, typed, c, [&] { return t.text(col, 4, 1) == c && t.cursor_col() == col + 1; });
        }
        // After a lone Esc the program waits out its Esc delay for more
        // bytes, which looks just like waiting for a key: wait for the
        // next field instead.
        measure(t, esc, "\x1b", [&] { return t.cursor_row() == 5; });
        for (int fields = 0; !prompt_waiting(t, sheet_prompt); ++fields) {
            if (fields > 30) fail(t, "the sheet prompt never came");
            measure(t, enter, "\r");
        }
        measure(t, answer, "n", [&] { return prompt_waiting(t, another_prompt); });
        measure(t, help_open, "\x1bOP", [&] { return t.cp437(16, 4) == 201 && t.cp437(64, 21) == 188; });
        measure(t, help_close, "x", [&] { return t.cp437(16, 4) != 201 && prompt_waiting(t, another_prompt); });
        if (cycle + 1 < cycles) measure(t, again, "y", [&] { return !prompt_waiting(t, another_prompt); });
    }
    const size_t before = t.output_bytes();
    const auto t0 = bench_clock::now();
    t.send("n");
    if (!t.wait_exit()) fail(t, "the program did not end");
    closing.bytes.push_back(double(t.output_bytes() - before));
    closing.ms.push_back(ms_between(t0, t.last_output_at()));

    std::printf("%-40s %5s %9s %9s %9s %9s\n", "pitcard in an 80x25 xterm-256color pty", "n", "bytes", "max", "ms",
                "max ms");
    for (const samples* s : {&paint, &typed, &esc, &enter, &answer, &help_open, &help_close, &again, &closing})
        print_row(*s);
    const double ratio = floor_bytes ? median(paint.bytes) / double(floor_bytes) : 0;
    std::printf("%-40s %5s %9zu %9s %9s %9s   first paint %.2fx\n", "erase floor of the main screen", "", floor_bytes,
                "", "", "", ratio);
    std::printf("aims: first paint <= 1.1x the erase floor and <= 10 ms; a typed character 1-2 bytes\n");
    return 0;
}
