// The file selector over big folders and over a real terminal.
//
// First, for folders of 1,000 to 1,000,000 files of which 70% match: the
// time from the call to the painted list (headless console, each run in a
// process of its own), beside the floor, `ls -U | grep -ic` counting the
// same names; the heap the open list holds; and the process's peak
// resident memory (VmHWM) above an idle one's, beside the bytes of the
// matching names. Goals at 1,000,000 files: at most 1.2 times the floor,
// and a peak of at most 1.5 times the names' bytes. At 100,000 files the
// list is also checked whole: every name in order, a scroll past the
// bottom, the screen put back, the storage released.
//
// Then, through the real terminal backend in a pseudo-terminal read back
// by libvterm: the time from the request to the list on the terminal for
// the same folders, and the bytes sent for the box's first paint, a Down
// that only moves the highlight, and a Down and an Up that scroll the list,
// beside the bytes of painting the twelve list lines.
//
//   bench_selector [runs] [largest]   (default 5 runs, the median shown;
//                                     folders up to 1000000 files)
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/conio.h"
#include "widgets/file_selector.h"
#include "support/headless_backend.h"
#include "support/process_view.h"
#include "console/keys.h"
#include "terminal/terminal.h"
#include "driver/main_screen.h"

#if __has_include(<vterm.h>)
#include <vterm.h>
#define HAVE_VTERM 1
#endif

namespace {

namespace fs = std::filesystem;
using bench_clock = std::chrono::steady_clock;

double ms_since(bench_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(bench_clock::now() - t0).count();
}

template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

struct folder {
    std::string path;
    int files = 0;                   // in the folder, matching or not
    std::vector<std::string> names;  // the matching ones, sorted as the list shows them
    size_t name_bytes = 0;           // the matching names with their terminators
    std::string pattern() const { return path + "/*.HL?"; }
};

// The selector's box for f's names.
selector_box box_of(const folder& f) {
    size_t longest = 0;
    for (const std::string& n : f.names) longest = std::max(longest, n.size());
    return selector_box_for(longest);
}

// count files in a fresh folder, hotlap_tenths tenths of them hotlaps
// (the rest setups),
// with names of 9 to 17 characters; random prefixes, so the folder's order
// is not the list's. similar gives numbered hotlap names that differ only
// in their digits instead. The files are names for one file: the listing
// is what is measured, and a name costs the disk less than a file.
folder make_folder(const std::string& root, const char* label, int count, bool similar, int hotlap_tenths = 7) {
    folder f;
    f.path = root + "/" + label;
    f.files = count;
    fs::create_directories(f.path);
    std::mt19937 rng(uint32_t(count) * 7919u + (similar ? 1u : 0u));
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    std::string first;
    for (int i = 0; i < count; ++i) {
        if (i % 60000 == 0) {  // within what a file system allows one file
            first = f.path + "/.source" + std::to_string(i);
            close(open(first.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644));
        }
        std::string name;
        const bool hotlap = similar || i % 10 < hotlap_tenths;
        if (similar) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "GP2MON%04d.HLA", i);
            name = buf;
        } else {
            int len = 3 + int(rng() % 6);
            for (int k = 0; k < len; ++k) name += alphabet[rng() % (sizeof alphabet - 1)];
            char idx[16];
            std::snprintf(idx, sizeof idx, "%06x", i);
            name += idx;
            name += hotlap ? ".HL" : ".CS";
            name += char('A' + rng() % 26);
        }
        if (link(first.c_str(), (f.path + "/" + name).c_str()) != 0) {
            std::perror(name.c_str());
            std::exit(1);
        }
        if (!hotlap) continue;
        f.name_bytes += name.size() + 1;
        f.names.push_back(name);
    }
    std::sort(f.names.begin(), f.names.end(), [](const std::string& a, const std::string& b) {
        int c = compare_names(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    return f;
}

size_t heap_in_use() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct child_result {
    double ms = 0;         // call to painted list
    size_t list_heap = 0;  // heap held while the list is shown
    long hwm_kb = 0;       // the process's peak resident set (VmHWM)
    int32_t count = 0;
};

// The program's side of a headless run: this executable started again with
// this word, so the peak memory is the run's alone.
const char headless_mode[] = "--headless";
std::string self_path;

int headless_main(const char* pattern) {
    child_result r;
    {
        headless_console con;
        con.keys().push(key_esc);
        size_t before = heap_in_use();
        bench_clock::time_point t0;
        con.keys().on_wait = [&](const screen_model&) {
            if (r.ms == 0) {
                r.ms = ms_since(t0);
                r.list_heap = heap_in_use() - before;
            }
        };
        char dest[256];
        t0 = bench_clock::now();
        if (*pattern) select_file("Hotlap Files", pattern, dest, sizeof dest);
    }
    r.hwm_kb = look_at_process(0).peak_resident_kb;
    if (*pattern) r.count = load_file_list(pattern).count();
    return write(1, &r, sizeof r) == ssize_t(sizeof r) ? 0 : 1;
}

child_result headless_run(const std::string& pattern) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        execl(self_path.c_str(), self_path.c_str(), headless_mode, pattern.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    child_result r;
    ssize_t got = read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != ssize_t(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "headless run failed\n");
        std::exit(1);
    }
    return r;
}

// The floor: the system's own tools listing the folder unsorted and
// counting the same names, letter case aside.
double floor_ms(const folder& f) {
    std::string cmd = "ls -U '" + f.path + "' | grep -ic '\\.hl.$' >/dev/null";
    auto t0 = bench_clock::now();
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "ls -U | grep -ic failed\n");
    return ms_since(t0);
}

// What the unit tests no longer do at this size: the list whole and in
// order, a scroll past the bottom, the screen put back, the names freed.
bool check_large_list(const folder& f) {
    headless_console con;
    std::vector<cell> before = screen_block(1, 1, screen_cols, screen_rows);
    int waits = 0;
    std::string first_line, last_line_after_scroll;
    con.keys().on_wait = [&](const screen_model&) {
        ++waits;
        if (waits == 1) first_line = screen_text(33, 11, 15);
        if (waits == 14) last_line_after_scroll = screen_text(33, 22, 15);
    };
    // Down 13 times: the twelfth reaches row 22, the thirteenth scrolls.
    for (int i = 0; i < 13; ++i) con.keys().push(key_down);
    con.keys().push(key_enter);
    char dest[80] = "";
    auto line = [](const std::string& name) { return (name + std::string(15, ' ')).substr(0, 15); };
    bool ok = select_file("Hotlap Files", f.pattern().c_str(), dest, sizeof dest) == 1 && dest == f.names[13] &&
              first_line == line(f.names[0]) && last_line_after_scroll == line(f.names[13]) &&
              screen_block(1, 1, screen_cols, screen_rows) == before;
    file_list list = load_file_list(f.pattern().c_str());
    ok = ok && list.count() == int32_t(f.names.size());
    for (int32_t i = 0; ok && i < list.count(); ++i) ok = f.names[size_t(i)] == list[i];
    free_file_list(list);
    return ok && list.count() == -1 && !list.holds_storage();
}

#ifdef HAVE_VTERM

// The program's side: take the terminal, paint the main screen, wait for
// the request key, then open the selector on the pattern. With repaint,
// instead paint the box with names 0-11 and, after one more key, names
// 12-23 over them: what redrawing all twelve lines costs.
[[noreturn]] void terminal_child(const folder& f, bool repaint) {
    std::setlocale(LC_CTYPE, "");  // as the program does, for the UTF-8 glyphs
    std::string error;
    console_backend* backend = terminal_open(error);
    if (!backend) {
        std::fprintf(stderr, "terminal_open: %s\n", error.c_str());
        _exit(2);
    }
    console_attach(backend);
    puttext(1, 1, screen_cols, screen_rows, main_screen);
    getch();
    if (repaint) {
        const selector_box b = box_of(f);
        puttext(b.left, selector_top, b.right, selector_bottom, selector_frame_cells(b).data());
        for (size_t first : {size_t(0), size_t(12)}) {
            textattr(48);
            for (int k = 0; k < 12; ++k) {
                gotoxy(b.list_col(), 11 + k);
                cprintf("%c%-*s", ' ', b.name_cells, list_name(f.names[first + size_t(k)].c_str()).c_str());
            }
            getch();
        }
    } else {
        char dest[256];
        select_file("Hotlap Files", f.pattern().c_str(), dest, sizeof dest);
    }
    terminal_close();
    _exit(0);
}

// The state letter and the bytes read of a process, as /proc shows them.
char proc_state(pid_t pid) {
    const process_view v = look_at_process(int(pid));
    return v.known ? v.state : '?';
}

long proc_rchar(pid_t pid) { return look_at_process(int(pid)).read_chars; }

struct terminal {
    pid_t pid = -1;
    int fd = -1;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    size_t bytes = 0;  // read from the program since the last reset
    long rchar_goal = 0;

    terminal(const folder& f, bool repaint) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("LINES");
        unsetenv("COLUMNS");
        std::fflush(nullptr);
        pid = forkpty(&fd, nullptr, nullptr, &ws);
        if (pid < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        if (pid == 0) terminal_child(f, repaint);
        vt = vterm_new(25, 80);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    ~terminal() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            drain_until_exit();
        }
        if (vt) vterm_free(vt);
        if (fd >= 0) close(fd);
    }

    void send(const char* keys) {
        size_t n = std::strlen(keys);
        rchar_goal += long(n);
        if (write(fd, keys, n) != ssize_t(n)) std::perror("write");
    }

    // One read of whatever is there within timeout_ms; false when nothing came.
    bool read_some(int timeout_ms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[65536];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        bytes += size_t(n);
        vterm_input_write(vt, buf, size_t(n));
        // Whatever the emulator answers (to a query, say) goes back.
        char reply[256];
        while (size_t r = vterm_output_read(vt, reply, sizeof reply))
            if (write(fd, reply, r) != ssize_t(r)) break;
        return true;
    }

    bool wait_for(const std::function<bool()>& ok, int timeout_ms = 30000) {
        auto t0 = bench_clock::now();
        while (!ok()) {
            if (ms_since(t0) > timeout_ms) return false;
            read_some(50);
        }
        return true;
    }

    // The program has taken every byte sent, sleeps, and all it wrote has
    // been read: nothing more can come until the next key.
    bool wait_idle(int timeout_ms = 30000) {
        auto t0 = bench_clock::now();
        while (ms_since(t0) < timeout_ms) {
            if (read_some(0)) continue;
            if (proc_rchar(pid) >= rchar_goal && proc_state(pid) == 'S' && !read_some(5)) {
                if (proc_state(pid) == 'S' && !read_some(0)) return true;
            }
        }
        return false;
    }

    void drain_until_exit() {
        for (;;) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            read_some(50);
        }
        pid = -1;
    }

    uint32_t char_at(int col, int row) const {
        VTermScreenCell c;
        vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &c);
        return c.chars[0] ? c.chars[0] : ' ';
    }
    std::string text(int col, int row, int len) const {
        std::string s;
        for (int i = 0; i < len; ++i) {
            uint32_t c = char_at(col + i, row);
            s += c < 128 ? char(c) : '?';
        }
        return s;
    }
    void dump() const {
        for (int r = 1; r <= 25; ++r) std::fprintf(stderr, "  |%s\n", text(1, r, 80).c_str());
    }
};

// A list line's name cells (after its leading blank) for name in f's box.
std::string list_line(const folder& f, const std::string& name) {
    std::string s = list_name(name.c_str());
    s.resize(size_t(box_of(f).name_cells), ' ');
    return s;
}

std::string line_at(const terminal& t, const folder& f, int row) {
    const selector_box b = box_of(f);
    return t.text(b.list_col() + 1, row, b.name_cells);
}

// Row 11 + k shows name index top + k, and the thumb is on thumb_row.
bool shows(const terminal& t, const folder& f, size_t top, int thumb_row) {
    for (int k = 0; k < 12 && top + size_t(k) < f.names.size(); ++k)
        if (line_at(t, f, 11 + k) != list_line(f, f.names[top + size_t(k)])) return false;
    return t.char_at(box_of(f).bar_col(), thumb_row) == 0x2588;
}

int thumb_for(size_t position, size_t last) {
    size_t offset = last == 0 ? 10 : position * 10 / last;
    return 11 + int(offset == 0 ? 1 : offset);
}

bool fail(terminal& t, const char* what) {
    std::fprintf(stderr, "%s; the terminal shows:\n", what);
    t.dump();
    return false;
}

// The main screen is up and the program waits for the request key.
bool ready(terminal& t) {
    if (!t.wait_for([&] { return t.bytes > 1000; }) || !t.wait_idle()) return false;
    // What it has read so far (its terminal description too); from here on
    // only keys, counted by send.
    t.rchar_goal = proc_rchar(t.pid);
    return t.rchar_goal >= 0;
}

// Bytes for rewriting all twelve list lines with other names (f needs 24).
bool repaint_bytes(const folder& f, size_t& out) {
    terminal t(f, true);
    if (!ready(t)) return fail(t, "the program never got ready");
    t.send("g");
    if (!t.wait_for([&] { return line_at(t, f, 11) == list_line(f, f.names[0]); }) || !t.wait_idle())
        return fail(t, "the lines never appeared");
    t.bytes = 0;
    t.send("g");
    if (!t.wait_for([&] { return line_at(t, f, 22) == list_line(f, f.names[23]); }) || !t.wait_idle())
        return fail(t, "the lines were not redrawn");
    out = t.bytes;
    t.send("g");
    t.drain_until_exit();
    return true;
}

struct terminal_figures {
    double open_ms = 0;
    size_t first_paint = 0, move = 0, scroll_down = 0, scroll_up = 0;
};

// Opens the selector on f through the terminal; with keys, also measures
// the moves (f must hold at least 13 names then).
bool terminal_run(const folder& f, bool keys, terminal_figures& out) {
    terminal t(f, false);
    if (!ready(t)) return fail(t, "the program never got ready");
    const size_t last = f.names.empty() ? 0 : f.names.size() - 1;
    t.bytes = 0;
    auto t0 = bench_clock::now();
    t.send("g");
    if (!t.wait_for(
            [&] { return f.names.empty() ? t.text(33, 11, 9) == "No Files." : shows(t, f, 0, thumb_for(0, last)); }))
        return fail(t, "the list never appeared");
    out.open_ms = ms_since(t0);
    if (!t.wait_idle()) return fail(t, "the program did not settle");
    out.first_paint = t.bytes;
    if (keys) {
        const char* down = "\x1b[B";
        const char* up = "\x1b[A";
        // One Down that only moves the highlight, then on to the bottom line.
        t.bytes = 0;
        t.send(down);
        if (!t.wait_for([&] { return shows(t, f, 0, thumb_for(1, last)); }) || !t.wait_idle())
            return fail(t, "Down did not move");
        out.move = t.bytes;
        for (size_t pos = 2; pos <= 11; ++pos) {
            t.send(down);
            if (!t.wait_for([&] { return shows(t, f, 0, thumb_for(pos, last)); }) || !t.wait_idle())
                return fail(t, "Down did not move");
        }
        t.bytes = 0;
        t.send(down);
        if (!t.wait_for([&] { return shows(t, f, 1, thumb_for(12, last)); }) || !t.wait_idle())
            return fail(t, "Down did not scroll");
        out.scroll_down = t.bytes;
        for (size_t pos = 11; pos >= 1; --pos) {
            t.send(up);
            if (!t.wait_for([&] { return shows(t, f, 1, thumb_for(pos, last)); }) || !t.wait_idle())
                return fail(t, "Up did not move");
        }
        t.bytes = 0;
        t.send(up);
        if (!t.wait_for([&] { return shows(t, f, 0, thumb_for(0, last)); }) || !t.wait_idle())
            return fail(t, "Up did not scroll");
        out.scroll_up = t.bytes;
    }
    t.send("\x1b");
    t.drain_until_exit();
    return true;
}

#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], headless_mode) == 0) return headless_main(argv[2]);
    self_path = look_at_process(0).program;
    if (self_path.empty()) {
        std::fprintf(stderr, "bench_selector: this program's own file is not known here (no /proc)\n");
        return 1;
    }
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int largest = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 1000000;
    std::string tmpl = (fs::temp_directory_path() / "pitcard-bench-selector-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = tmpl;
    int rc = 0;

    std::vector<folder> folders;
    for (int n = 1000; n <= largest; n *= 10)
        folders.push_back(make_folder(root, ("n" + std::to_string(n)).c_str(), n, false));

    const long idle_kb = headless_run("").hwm_kb;
    std::printf("File selector, %d runs each, medians; 70%% of the files match\n", runs);
    std::printf("%9s %9s %12s %12s %7s %11s %11s %11s %6s\n", "files", "matching", "to painted", "floor", "ratio",
                "name bytes", "list heap", "peak +", "ratio");
    for (const folder& f : folders) {
        std::vector<double> ms, floor;
        std::vector<size_t> heap;
        std::vector<long> peak;
        int32_t count = 0;
        for (int i = 0; i < runs; ++i) {
            child_result r = headless_run(f.pattern());
            ms.push_back(r.ms);
            heap.push_back(r.list_heap);
            peak.push_back(r.hwm_kb - idle_kb);
            count = r.count;
            floor.push_back(floor_ms(f));
        }
        if (count != int32_t(f.names.size())) {
            std::fprintf(stderr, "the list held %d of %zu names\n", int(count), f.names.size());
            rc = 1;
        }
        const double time_ratio = median(ms) / median(floor);
        const double memory_ratio = double(median(peak)) * 1024.0 / double(f.name_bytes);
        std::printf("%9d %9zu %9.2f ms %9.2f ms %6.2fx %8.1f kB %8.1f kB %7.0f KiB %5.2fx\n", f.files, f.names.size(),
                    median(ms), median(floor), time_ratio, double(f.name_bytes) / 1e3, double(median(heap)) / 1e3,
                    double(median(peak)), memory_ratio);
        if (f.files == 1000000) {
            std::printf("%9s goals: time <= 1.20x the floor (%s), peak <= 1.50x the names' bytes (%s)\n", "",
                        time_ratio <= 1.2 ? "met" : "NOT MET", memory_ratio <= 1.5 ? "met" : "NOT MET");
        }
        if (f.files == 100000) {
            const bool ok = check_large_list(f);
            std::printf("%9s the list checked whole: %s\n", "",
                        ok ? "in order, scrolled, put back, released" : "WRONG");
            if (!ok) rc = 1;
        }
    }
    std::printf("(floor: ls -U | grep -ic over the same folder; peak +: VmHWM above an idle run's)\n");

#ifdef HAVE_VTERM
    std::printf("\nThrough the terminal backend (pty + libvterm)\n");
    std::printf("%8s %14s\n", "matching", "to painted");
    for (const folder& f : folders) {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            terminal_figures tf;
            if (!terminal_run(f, false, tf)) return 1;
            ms.push_back(tf.open_ms);
        }
        std::printf("%8zu %11.2f ms\n", f.names.size(), median(ms));
    }

    folder similar = make_folder(root, "similar", 30, true);
    folder random = make_folder(root, "random", 30, false, 10);
    terminal_figures s, r;
    size_t repaint_s = 0, repaint_r = 0;
    if (!terminal_run(similar, true, s) || !terminal_run(random, true, r) || !repaint_bytes(similar, repaint_s) ||
        !repaint_bytes(random, repaint_r))
        return 1;
    std::printf("\nBytes sent to the terminal, box over the main screen (30 names)\n");
    std::printf("%-40s %12s %12s\n", "", "GP2MON0nnn", "random names");
    std::printf("%-40s %12zu %12zu\n", "box with the list, first paint", s.first_paint, r.first_paint);
    std::printf("%-40s %12zu %12zu\n", "Down, highlight moves", s.move, r.move);
    std::printf("%-40s %12zu %12zu\n", "Down, list scrolls", s.scroll_down, r.scroll_down);
    std::printf("%-40s %12zu %12zu\n", "Up, list scrolls", s.scroll_up, r.scroll_up);
    std::printf("%-40s %12zu %12zu\n", "all twelve lines rewritten (reference)", repaint_s, repaint_r);
#else
    std::printf("\n(no libvterm: terminal figures skipped)\n");
#endif

    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}
