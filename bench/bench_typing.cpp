// Bytes and latency per editing key in a 50-cell text field, through the
// real terminal backend. This program, started again in a pty by the
// shared terminal harness, opens the terminal, paints a field and runs
// edit_field; this process plays the terminal (libvterm), sends one key at
// a time and counts what comes back until the screen shows the key's
// effect.
//
//   bench_typing [-v] [rounds] (default 300; each round: a character typed at
//                              the end of the text, Backspace, Left, Right;
//                              -v echoes what the program sends)
#if __has_include(<vterm.h>)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_pty.h"
#include "console/conio.h"
#include "console/keys.h"
#include "widgets/line_editor.h"
#include "terminal/terminal.h"

namespace {

using bench::percentile;
using bench::samples;

constexpr int field_col = 25, field_row = 8, field_width = 50;
const char start_text[] = "Pitcard typing bench";  // 20 characters
constexpr int start_len = sizeof start_text - 1;
// The program's side runs in this executable started again with this word.
const char field_mode[] = "--field";

using bench_clock = std::chrono::steady_clock;

int field_main() {
    if (!bench::attach_terminal()) return 2;
    textattr(31);
    clrscr();
    std::string text = start_text;
    edit_field(field_col, field_row, text, text_kind::free_text, 59, field_width, 112, 31);
    terminal_close();
    return 0;
}

// What an xterm sends for the keys; the field's terminal is in application
// cursor mode (the program sends smkx), so the arrows come as SS3.
constexpr std::string_view backspace_key = "\x7f";
constexpr std::string_view left_key = "\x1bOD";
constexpr std::string_view right_key = "\x1bOC";
constexpr std::string_view esc_key = "\x1b";

// The program's bytes, escaped, to stderr.
void trace_bytes(std::string_view bytes) {
    for (unsigned char ch : bytes) {
        if (ch == 27)
            std::fputs("\\e", stderr);
        else if (ch < 32 || ch > 126)
            std::fprintf(stderr, "\\x%02x", ch);
        else
            std::fputc(ch, stderr);
    }
    std::fputc('\n', stderr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], field_mode) == 0) return field_main();
    bool trace = argc > 1 && std::strcmp(argv[1], "-v") == 0;
    if (trace) --argc, ++argv;
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    const auto started = bench::start_self({field_mode});
    if (!started) return 1;
    pty_terminal& term = *started;
    // A key's wait is for its own effect; a program gone quiet this long
    // has failed.
    constexpr int quiet_ms = 5000;
    auto cursor_at = [&](int col, int row) { return term.cursor_col() == col && term.cursor_row() == row; };
    size_t traced = 0;
    auto trace_new = [&] {
        if (trace) trace_bytes(std::string_view(term.output()).substr(traced));
        traced = term.output_bytes();
    };

    int p = start_len;
    if (!term.wait_for([&] { return term.ch(field_col, field_row) == U'P' && cursor_at(field_col + p, field_row); },
                       quiet_ms)) {
        std::fprintf(stderr, "the field never appeared; the terminal shows:\n%s", term.dump().c_str());
        return 1;
    }
    trace_new();
    std::printf("first paint of the field: %zu bytes\n", term.output_bytes());

    samples typed{"character at the end", {}, {}}, backspace{"Backspace", {}, {}}, left{"Left", {}, {}},
        right{"Right", {}, {}};

    // One key: send it, then read until the screen shows expect(). The
    // bytes go straight to the terminal's side of the pty, so the timed
    // span holds no bookkeeping of the harness.
    auto measure = [&](samples& s, std::string_view key, const std::function<bool()>& expect) {
        const size_t before = term.output_bytes();
        auto t0 = bench_clock::now();
        if (write(term.master_fd(), key.data(), key.size()) != ssize_t(key.size()) ||
            !term.wait_for(expect, quiet_ms)) {
            std::fprintf(stderr, "%s: the screen never showed the key's effect; it shows:\n%s", s.name,
                         term.dump().c_str());
            return false;
        }
        auto t1 = bench_clock::now();
        // The terminal library may finish its update in a second write.
        while (term.pump(2)) {
        }
        trace_new();
        s.bytes.push_back(term.output_bytes() - before);
        s.times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        return true;
    };

    const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < rounds; ++i) {
        const char c = letters[i % 26];
        if (!measure(typed, std::string_view(&c, 1), [&] {
                return term.ch(field_col + p, field_row) == char32_t(c) && cursor_at(field_col + p + 1, field_row);
            }))
            return 1;
        ++p;
        if (!measure(backspace, backspace_key, [&] {
                return term.ch(field_col + p - 1, field_row) == U' ' && cursor_at(field_col + p - 1, field_row);
            }))
            return 1;
        --p;
        if (!measure(left, left_key, [&] { return cursor_at(field_col + p - 1, field_row); })) return 1;
        --p;
        if (!measure(right, right_key, [&] { return cursor_at(field_col + p + 1, field_row); })) return 1;
        ++p;
    }

    term.send(esc_key);
    if (!term.wait_exit(quiet_ms)) {
        std::fprintf(stderr, "the field did not close on Esc\n");
        return 1;
    }

    std::printf("%d rounds in a %d-cell field, text of %d characters\n", rounds, field_width, start_len);
    std::printf("%-22s %8s %8s %8s %12s %12s %12s\n", "key", "bytes p50", "p90", "max", "latency p50", "p90", "max");
    bool aims_met = true;
    for (samples* s : {&typed, &backspace, &left, &right}) {
        size_t b50 = percentile(s->bytes, 0.5);
        double l50 = percentile(s->times, 0.5);
        std::printf("%-22s %8zu %8zu %8zu %9.1f us %9.1f us %9.1f us\n", s->name, b50, percentile(s->bytes, 0.9),
                    percentile(s->bytes, 1.0), l50, percentile(s->times, 0.9), percentile(s->times, 1.0));
        if (l50 > 500.0) aims_met = false;
        if (s == &typed && b50 > 2) aims_met = false;
        if (s == &backspace && b50 > 4) aims_met = false;
    }
    std::printf("aims (typed <= 2 bytes, Backspace <= 4 bytes, latency <= 0.5 ms at the median): %s\n",
                aims_met ? "met" : "NOT met");
    return term.exit_code() == 0 ? 0 : 1;
}
#else
#include <cstdio>
int main() {
    std::puts("bench_typing needs libvterm");
    return 0;
}
#endif
