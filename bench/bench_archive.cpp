// The archive against its floors, in one run:
//   1. packing one hotlap of 100 MB: `pitcard --sheet --zip` (level 6), on
//      every processor and on one (taskset), beside `zip -q` on the same file, for three kinds of bytes: half of
//      them random, the bench's own lap bytes (which deflate to about half,
//      as laps with their telemetry do), and random bytes with every odd
//      value made 0; `cp` copying the file beside them;
//   2. adding a hotlap to an archive of 2,000 entries: `pitcard --sheet
//      --zip` beside its floor, the static C writer of bench_sheet (the
//      Pitcard: 4 KB, flushed, renamed, folder flushed), `zip -q` and `sync`
//      of the archive (the program puts the archive on disk before it
//      takes its name), and beside `zip -q` and `sync` alone;
//   3. `pitcard --sheet --zip` in a folder of many other files (100,000 by
//      default) beside its floor: the static C writer of bench_sheet, then
//      `zip -q`, then `sync`;
//   4. a big lap (1 GB by default) of the bench's lap bytes, deflated on
//      every processor, beside `zip -q` (one) and, when installed,
//      `pigz -6 -p8` (eight).
// Each command runs from a fresh process in turn with the others, so a busy
// moment of the machine falls on all alike; figures are medians. Peak
// memory is the process's largest resident size (the kernel's maxrss).
// Every pitcard run checks that the archive holds the hotlap whole.
//
//   bench_archive [runs] [megabytes] [files in the folder] [big megabytes]
//                                            (defaults 3, 100, 100000, 1024)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pty/pty_terminal.h"
#include "support/process_view.h"

namespace {

namespace fs = std::filesystem;

struct sample {
    double seconds = 0;
    double peak_mib = 0;
    bool ok = false;
};

// Runs the commands in dir one after the other (";" between them) with
// nothing on their standard output or error, each from a fresh process
// (this one holds the hotlap's bytes, which a child made by fork would
// count as its own); gives the status, the time of all together and the
// largest resident size of any.
int measure(const std::vector<std::string>& args) {
    if (chdir(args[0].c_str()) != 0) return 1;
    const auto start = std::chrono::steady_clock::now();
    long peak = 0;
    int worst = 0;
    for (size_t i = 1; i < args.size();) {
        std::vector<char*> argv;
        for (; i < args.size() && args[i] != ";"; ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
        ++i;
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
        peak = std::max(peak, long(usage.ru_maxrss));
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
        worst = std::max(worst, code);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d %.6f %ld\n", worst, seconds, peak);
    return 0;
}

std::string self_program;

sample timed(const fs::path& dir, const std::vector<std::string>& args) {
    std::string command = "'" + self_program + "' --measure '" + dir.string() + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    sample s;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return s;
    int status = 1;
    long kib = 0;
    const bool read = std::fscanf(p, "%d %lf %ld", &status, &s.seconds, &kib) == 3;
    pclose(p);
    s.peak_mib = double(kib) / 1024.0;
    s.ok = read && status == 0;
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The archive's entry has the size of the file.
bool holds_whole(const fs::path& archive, const std::string& entry, size_t size) {
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!za) return false;
    zip_stat_t st;
    const bool ok = zip_stat(za, entry.c_str(), 0, &st) == 0 && st.size == size;
    zip_discard(za);
    return ok;
}

uint64_t size_of(const fs::path& p) {
    std::error_code e;
    const auto n = fs::file_size(p, e);
    return e ? 0 : uint64_t(n);
}

// Half of the bytes random, the others 0, mixed through the file.
std::string half_random(size_t n) {
    std::mt19937_64 g(1);
    std::string s(n, '\0');
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint64_t r = g(), keep = g();
        for (int b = 0; b < 8; ++b) s[i + size_t(b)] = (keep >> b) & 1 ? char(r >> (8 * b)) : '\0';
    }
    return s;
}

// Random bytes, every odd value made 0.
std::string odd_made_zero(size_t n) {
    std::mt19937_64 g(2);
    std::string s(n, '\0');
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint64_t r = g();
        for (int b = 0; b < 8; ++b) {
            const unsigned char c = (unsigned char)(r >> (8 * b));
            s[i + size_t(b)] = c & 1 ? '\0' : char(c);
        }
    }
    return s;
}

struct row {
    std::string what;
    std::vector<std::string> args;
    std::vector<double> seconds, peak;
    uint64_t bytes = 0;  // the archive it made
};

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs each row in turn, runs times over, with prepare before each.
template <class Prepare, class Check>
bool run_rows(std::vector<row>& rows, int runs, const fs::path& work, Prepare prepare, Check check) {
    for (int r = 0; r < runs; ++r)
        for (row& w : rows) {
            prepare();
            const sample s = timed(work, w.args);
            if (!s.ok || !check(w)) {
                std::fprintf(stderr, "bench_archive: %s failed\n", w.what.c_str());
                return false;
            }
            w.seconds.push_back(s.seconds);
            w.peak.push_back(s.peak_mib);
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--measure")
        return measure(std::vector<std::string>(argv + 2, argv + argc));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const size_t megabytes = argc > 2 ? size_t(std::max(1, std::atoi(argv[2]))) : 100;
    const long folder_files = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100000;
    const size_t big_megabytes = argc > 4 ? size_t(std::max(1, std::atoi(argv[4]))) : 1024;
    temp_dir dir;
    const std::string program = copy_program(PITCARD_BINARY, dir.path());
    self_program = look_at_process(0).program;
    if (program.empty() || self_program.empty()) {
        std::fprintf(stderr,
                     "bench_archive: cannot copy the program, or this program's own file is not known (no /proc)\n");
        return 1;
    }
    if (!have("zip")) {
        std::fprintf(stderr, "bench_archive: zip is not installed: it is the floor\n");
        return 1;
    }
    std::printf("%ld cores online; the machine may be shared, the runs take turns.\n\n", sysconf(_SC_NPROCESSORS_ONLN));

    // 1. One big hotlap, three kinds of bytes.
    const fs::path work = dir.path();
    const size_t size = megabytes << 20;
    struct corpus {
        const char* name;
        std::string (*make)(size_t);
    };
    const corpus corpora[] = {
        {"half random", half_random}, {"lap bytes", slow_to_pack}, {"odd values 0", odd_made_zero}};
    std::printf("Packing one hotlap of %zu MB (median of %d runs)\n\n", megabytes, runs);
    std::printf("| bytes | command | time | archive | peak memory | time / zip's |\n|---|---|---|---|---|---|\n");
    for (const corpus& c : corpora) {
        std::ofstream(work / "BIGLAP.HLA", std::ios::binary) << c.make(size);
        // clang-format off
        std::vector<row> rows = {
            {"`pitcard --sheet --zip BIGLAP.HLA`", {program, "--sheet", "--zip", "BIGLAP.HLA"}, {}, {}},
            {"`taskset -c 0 pitcard --sheet --zip BIGLAP.HLA` (one processor)",
             {"taskset", "-c", "0", program, "--sheet", "--zip", "BIGLAP.HLA"}, {}, {}},
            {"`zip -q BIGZIP.ZIP BIGLAP.HLA`", {"zip", "-q", "BIGZIP.ZIP", "BIGLAP.HLA"}, {}, {}},
            {"`cp BIGLAP.HLA COPY.HLA`", {"cp", "BIGLAP.HLA", "COPY.HLA"}, {}, {}},
        };
        // clang-format on
        const bool ok = run_rows(
            rows, runs, work,
            [&] {
                for (const char* old : {"BIGLAP.ZIP", "BIGLAP.HTA", "BIGZIP.ZIP", "COPY.HLA"}) fs::remove(work / old);
            },
            [&](row& w) {
                if (w.args[0] == program || w.args[0] == "taskset") {
                    w.bytes = size_of(work / "BIGLAP.ZIP");
                    return holds_whole(work / "BIGLAP.ZIP", "BIGLAP.HLA", size);
                }
                if (w.args[0] == "zip") w.bytes = size_of(work / "BIGZIP.ZIP");
                return true;
            });
        if (!ok) return 1;
        const double zip_time = median(rows[2].seconds);
        for (const row& w : rows)
            std::printf("| %s | %s | %.2f s | %s | %.1f MiB | %.2f× |\n", c.name, w.what.c_str(), median(w.seconds),
                        w.bytes ? (std::to_string(w.bytes) + " B").c_str() : "", median(w.peak),
                        median(w.seconds) / zip_time);
    }
    fs::remove(work / "BIGLAP.HLA");

    // 2. Adding to an archive of 2,000 entries.
    const fs::path many = work / "many";
    fs::create_directories(many);
    for (int i = 0; i < 2000; ++i) std::ofstream(many / ("E" + std::to_string(i) + ".TXT")) << "entry " << i << "\n";
    {
        std::string command = "cd '" + many.string() + "' && zip -q ../MANY.ORIG E*.TXT";
        if (std::system(command.c_str()) != 0) return 1;
    }
    fs::remove_all(many);
    fs::create_directories(many);
    std::ofstream(many / "LAP.HLA", std::ios::binary) << slow_to_pack(4096);
    if (!copy_program(PITCARD_BINARY, many).size()) return 1;
    const std::string many_program = (many / fs::path(program).filename()).string();
    {
        // The Pitcard the zip row packs.
        std::vector<row> first = {{"sheet", {many_program, "--sheet", "LAP.HLA"}, {}, {}}};
        if (!run_rows(
                first, 1, many, [] {}, [](row&) { return true; }))
            return 1;
    }
    const int update_runs = std::max(runs * 7, 21);
    // clang-format off
    std::vector<row> updates = {
        {"`pitcard --sheet --zip LAP.HLA`", {many_program, "--sheet", "--zip", "LAP.HLA"}, {}, {}},
        {"C writer, `zip -q LAP.ZIP LAP.HLA LAP.HTA`, `sync LAP.ZIP`",
         {PITCARD_FLOOR_WRITER, "LAP.HLA", ";", "zip", "-q", "LAP.ZIP", "LAP.HLA", "LAP.HTA", ";", "sync", "LAP.ZIP"},
         {},
         {}},
        {"`zip -q LAP.ZIP LAP.HLA LAP.HTA`, `sync LAP.ZIP` (no Pitcard written)",
         {"zip", "-q", "LAP.ZIP", "LAP.HLA", "LAP.HTA", ";", "sync", "LAP.ZIP"}, {}, {}},
    };
    // clang-format on
    if (!run_rows(
            updates, update_runs, many,
            [&] { fs::copy_file(work / "MANY.ORIG", many / "LAP.ZIP", fs::copy_options::overwrite_existing); },
            [](row&) { return true; }))
        return 1;
    std::printf("\nAdding a hotlap to an archive of 2,000 entries (median of %d runs)\n\n", update_runs);
    std::printf("| command | time | time / floor |\n|---|---|---|\n");
    for (const row& w : updates)
        std::printf("| %s | %.1f ms | %.2f× |\n", w.what.c_str(), median(w.seconds) * 1000,
                    median(w.seconds) / median(updates[1].seconds));
    fs::remove_all(many);

    // 3. A folder of many other files.
    const fs::path crowd = work / "crowd";
    fs::create_directories(crowd);
    for (long i = 0; i < folder_files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%07ld.DAT", i);
        const int fd = ::open((crowd / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "bench_archive: cannot make %ld files\n", folder_files);
            return 1;
        }
        ::close(fd);
    }
    std::ofstream(crowd / "LAP.HLA", std::ios::binary) << slow_to_pack(4096);
    if (!copy_program(PITCARD_BINARY, crowd).size()) return 1;
    const std::string crowd_program = (crowd / fs::path(program).filename()).string();
    std::vector<row> crowded = {
        {"`pitcard --sheet --zip LAP.HLA`", {crowd_program, "--sheet", "--zip", "LAP.HLA"}, {}, {}},
        {"C writer, `zip -q LAP.ZIP LAP.HLA LAP.HTA`, `sync LAP.ZIP`",
         {PITCARD_FLOOR_WRITER, "LAP.HLA", ";", "zip", "-q", "LAP.ZIP", "LAP.HLA", "LAP.HTA", ";", "sync", "LAP.ZIP"},
         {},
         {}},
    };
    if (!run_rows(
            crowded, update_runs, crowd, [&] { fs::remove(crowd / "LAP.ZIP"); }, [](row&) { return true; }))
        return 1;
    std::printf("\nA hotlap's Pitcard and new ZIP in a folder of %ld other files (median of %d runs)\n\n", folder_files,
                update_runs);
    std::printf("| command | time | time / floor |\n|---|---|---|\n");
    for (const row& w : crowded)
        std::printf("| %s | %.1f ms | %.2f× |\n", w.what.c_str(), median(w.seconds) * 1000,
                    median(w.seconds) / median(crowded[1].seconds));
    fs::remove_all(crowd);

    // 4. A big lap on every processor.
    const size_t big = big_megabytes << 20;
    {
        std::ofstream out(work / "BIGLAP.HLA", std::ios::binary);
        const std::string piece = slow_to_pack(64u << 20);
        for (size_t left = big; left > 0;) {
            const size_t n = std::min(left, piece.size());
            out.write(piece.data(), std::streamsize(n));
            left -= n;
        }
    }
    std::vector<row> bigs = {
        {"`pitcard --sheet --zip BIGLAP.HLA`", {program, "--sheet", "--zip", "BIGLAP.HLA"}, {}, {}},
        {"`zip -q BIGZIP.ZIP BIGLAP.HLA`", {"zip", "-q", "BIGZIP.ZIP", "BIGLAP.HLA"}, {}, {}},
    };
    if (have("pigz"))
        bigs.push_back({"`pigz -6 -p8 -k BIGLAP.HLA`", {"pigz", "-6", "-p8", "-k", "-f", "BIGLAP.HLA"}, {}, {}});
    const int big_runs = std::max(1, runs / 3);
    if (!run_rows(
            bigs, big_runs, work,
            [&] {
                for (const char* old : {"BIGLAP.ZIP", "BIGLAP.HTA", "BIGZIP.ZIP", "BIGLAP.HLA.gz"})
                    fs::remove(work / old);
            },
            [&](row& w) {
                if (w.args[0] == program) {
                    w.bytes = size_of(work / "BIGLAP.ZIP");
                    return holds_whole(work / "BIGLAP.ZIP", "BIGLAP.HLA", big);
                }
                w.bytes = size_of(work / (w.args[0] == "zip" ? "BIGZIP.ZIP" : "BIGLAP.HLA.gz"));
                return true;
            }))
        return 1;
    std::printf("\nOne hotlap of %zu MB on every processor (median of %d runs)\n\n", big_megabytes, big_runs);
    std::printf("| command | time | packed | peak memory | time / zip's |\n|---|---|---|---|---|\n");
    for (const row& w : bigs)
        std::printf("| %s | %.2f s | %llu B | %.1f MiB | %.2f× |\n", w.what.c_str(), median(w.seconds),
                    (unsigned long long)w.bytes, median(w.peak), median(w.seconds) / median(bigs[1].seconds));
    return 0;
}
