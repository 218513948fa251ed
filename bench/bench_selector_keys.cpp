// The selector's long moves over a folder of 100,000 matching files,
// through the real terminal backend: End, Home, PgDn, PgUp and a typed
// letter that lands far away. This program, started again in a pty by the
// shared terminal harness, opens the terminal, paints the main screen and
// opens the selector on the folder; this process plays the terminal
// (libvterm), sends one key at a time and times it until the screen shows
// the list where the key put it, then counts the bytes the key cost.
//
//   bench_selector_keys [rounds] [files]   (default 20 rounds, 100000 files)
#if __has_include(<vterm.h>)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_pty.h"
#include "console/conio.h"
#include "driver/main_screen.h"
#include "pty/pty_terminal.h"
#include "terminal/terminal.h"
#include "widgets/file_selector.h"

namespace {

using bench::percentile;
using bench::samples;

namespace fs = std::filesystem;
using bench_clock = std::chrono::steady_clock;

// The program's side runs in this executable started again with this word.
const char selector_mode[] = "--selector";

int selector_main(const char* pattern) {
    std::setlocale(LC_CTYPE, "");  // as the program does, for the line and block glyphs
    if (!bench::attach_terminal()) return 2;
    puttext(1, 1, screen_cols, screen_rows, main_screen);
    getch();  // the request
    char dest[256];
    select_file("Hotlap Files", pattern, dest, sizeof dest);
    terminal_close();
    return 0;
}

// What an xterm sends in application keypad mode (the program sends smkx).
constexpr std::string_view end_key = "\x1bOF";
constexpr std::string_view home_key = "\x1bOH";
constexpr std::string_view pgdn_key = "\x1b[6~";
constexpr std::string_view pgup_key = "\x1b[5~";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], selector_mode) == 0) return selector_main(argv[2]);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int files = argc > 2 ? std::max(30, std::atoi(argv[2])) : 100000;

    // Names that begin with every letter, so a typed letter can land far
    // from the highlight: A000000.HLA, B000001.HLB, ...
    temp_dir dir;
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%c%06d.HL%c", 'A' + i % 26, i, 'A' + i % 16);
        names.push_back(name);
        int fd = open(dir.file(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0) {
            std::perror(name);
            return 1;
        }
        close(fd);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return compare_names(a.c_str(), b.c_str()) < 0; });
    const size_t last = names.size() - 1;
    size_t first_m = 0;
    while (first_m < names.size() && names[first_m][0] != 'M') ++first_m;

    const auto started = bench::start_self({selector_mode, dir.path() + "/*.HL?"});
    if (!started) return 1;
    pty_terminal& term = *started;
    constexpr int quiet_ms = 30000;

    // The list shows name index top on row 11 on, the highlight on row
    // highlight, and the thumb where the scroll bar's rule puts it.
    auto list_shows = [&](size_t top, int highlight) {
        const size_t selected = top + size_t(highlight - 11);
        for (int k = 0; k < 12; ++k) {
            std::string want = list_name(names[top + size_t(k)].c_str());
            want.resize(15, ' ');
            if (term.text(33, 11 + k, 15) != want) return false;
        }
        const size_t offset = std::max<size_t>(1, selected * 10 / last);
        return term.attr(33, highlight) == 7 && term.cp437(49, 11 + int(offset)) == 219;
    };

    if (!term.wait_for([&] { return term.text(2, 25, 10) == "(F1)-Help!"; }, quiet_ms) || !term.wait_idle(quiet_ms)) {
        std::fprintf(stderr, "the main screen never appeared; the terminal shows:\n%s", term.dump().c_str());
        return 1;
    }

    // One key: send it, then read until the screen shows where it went.
    // The bytes go straight to the terminal's side of the pty, so the timed
    // span holds no bookkeeping of the harness.
    auto measure = [&](samples* s, std::string_view key, const std::function<bool()>& expect) {
        const size_t before = term.output_bytes();
        auto t0 = bench_clock::now();
        if (write(term.master_fd(), key.data(), key.size()) != ssize_t(key.size()) ||
            !term.wait_for(expect, quiet_ms)) {
            std::fprintf(stderr, "%s: the screen never showed the key's effect; it shows:\n%s", s ? s->name : "open",
                         term.dump().c_str());
            return false;
        }
        auto t1 = bench_clock::now();
        if (!term.wait_idle(quiet_ms)) return false;
        if (s) {
            s->bytes.push_back(term.output_bytes() - before);
            s->times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        return true;
    };

    samples open{"open the selector", {}, {}}, end{"End", {}, {}}, home{"Home", {}, {}},
        pgdn_top{"PgDn, top row", {}, {}}, pgdn_bottom{"PgDn, bottom row", {}, {}},
        pgup_bottom{"PgUp, bottom row", {}, {}}, pgup_top{"PgUp, top row", {}, {}}, find{"M, far below", {}, {}};
    if (!measure(&open, "g", [&] { return list_shows(0, 11); })) return 1;
    for (int i = 0; i < rounds; ++i) {
        if (!measure(&end, end_key, [&] { return list_shows(last - 11, 22); })) return 1;
        if (!measure(&home, home_key, [&] { return list_shows(0, 11); })) return 1;
        // A page from the top row moves the list one line; from the bottom
        // row a whole page.
        if (!measure(&pgdn_top, pgdn_key, [&] { return list_shows(1, 22); })) return 1;
        if (!measure(&pgdn_bottom, pgdn_key, [&] { return list_shows(13, 22); })) return 1;
        if (!measure(&pgup_bottom, pgup_key, [&] { return list_shows(12, 11); })) return 1;
        if (!measure(&pgup_top, pgup_key, [&] { return list_shows(0, 11); })) return 1;
        if (!measure(&find, "M", [&] { return list_shows(first_m - 11, 22); })) return 1;
        if (!measure(nullptr, home_key, [&] { return list_shows(0, 11); })) return 1;
    }
    term.send("\x1b");
    if (!term.wait_exit(quiet_ms)) {
        std::fprintf(stderr, "the selector did not close on Esc\n");
        return 1;
    }

    std::printf("%d matching files, %d rounds, the selector over the main screen\n", files, rounds);
    std::printf("%-22s %10s %10s %14s %10s\n", "key", "bytes p50", "max", "to painted p50", "max");
    for (samples* s : {&open, &end, &home, &pgdn_top, &pgdn_bottom, &pgup_bottom, &pgup_top, &find})
        std::printf("%-22s %10zu %10zu %11.2f ms %7.2f ms\n", s->name, percentile(s->bytes, 0.5),
                    percentile(s->bytes, 1.0), percentile(s->times, 0.5), percentile(s->times, 1.0));
    return term.exit_code() == 0 ? 0 : 1;
}
#else
#include <cstdio>
int main() {
    std::puts("bench_selector_keys needs libvterm");
    return 0;
}
#endif
