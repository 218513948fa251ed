// Packing a big hotlap: `pitcard --sheet --zip` over one hotlap of 100 MB,
// beside `zip -q` packing the same file and `cp` copying it, each in a
// fresh folder with no archive yet. Time is the median of the runs; peak
// memory is the process's largest resident size (the kernel's maxrss).
// The hotlap's bytes deflate to about half, as laps with their telemetry
// do. Each pitcard run checks that the archive holds the hotlap.
//
//   bench_archive [runs] [megabytes]      (defaults 3 and 100)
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

// Runs args in dir with nothing on its standard output or error, from a
// fresh process (this one holds the hotlap's bytes, which a child made by
// fork would count as its own); gives its status, time and largest
// resident size.
int measure(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (size_t i = 1; i < args.size(); ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(args[0].c_str()) != 0) _exit(126);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d %.6f %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : 255, seconds, long(usage.ru_maxrss));
    return 0;
}

sample timed(const std::string& self, const fs::path& dir, const std::vector<std::string>& args) {
    std::string command = "'" + self + "' --measure '" + dir.string() + "'";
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

// The archive's hotlap entry has the size of the file.
bool holds_whole(const fs::path& archive, const std::string& entry, size_t size) {
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!za) return false;
    zip_stat_t st;
    const bool ok = zip_stat(za, entry.c_str(), 0, &st) == 0 && st.size == size;
    zip_discard(za);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--measure") return measure(std::vector<std::string>(argv + 2, argv + argc));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const size_t megabytes = argc > 2 ? size_t(std::max(1, std::atoi(argv[2]))) : 100;
    temp_dir dir;
    const std::string program = copy_program(PITCARD_BINARY, dir.path());
    if (program.empty()) {
        std::fprintf(stderr, "bench_archive: cannot copy the program\n");
        return 1;
    }
    const fs::path work = dir.path();
    const size_t size = megabytes << 20;
    std::ofstream(work / "BIGLAP.HLA", std::ios::binary) << slow_to_pack(size);
    const std::string self = look_at_process(0).program;
    if (self.empty()) {
        std::fprintf(stderr, "bench_archive: this program's own file is not known here (no /proc)\n");
        return 1;
    }
    const bool have_zip = std::system("command -v zip >/dev/null 2>&1") == 0;

    struct row {
        const char* what;
        std::vector<std::string> args;
        std::vector<double> seconds, peak;
    };
    std::vector<row> rows = {
        {"`pitcard --sheet --zip BIGLAP.HLA`", {program, "--sheet", "--zip", "BIGLAP.HLA"}, {}, {}},
        {"`zip -q BIGZIP.ZIP BIGLAP.HLA`", {"zip", "-q", "BIGZIP.ZIP", "BIGLAP.HLA"}, {}, {}},
        {"`cp BIGLAP.HLA COPY.HLA`", {"cp", "BIGLAP.HLA", "COPY.HLA"}, {}, {}},
    };
    for (int r = 0; r < runs; ++r) {
        for (row& w : rows) {
            if (!have_zip && w.args[0] == "zip") continue;
            for (const char* old : {"BIGLAP.ZIP", "BIGLAP.HTA", "BIGZIP.ZIP", "COPY.HLA"}) fs::remove(work / old);
            const sample s = timed(self, work, w.args);
            if (!s.ok) {
                std::fprintf(stderr, "bench_archive: %s failed\n", w.what);
                return 1;
            }
            if (w.args[0] == program && !holds_whole(work / "BIGLAP.ZIP", "BIGLAP.HLA", size)) {
                std::fprintf(stderr, "bench_archive: the archive does not hold the hotlap whole\n");
                return 1;
            }
            w.seconds.push_back(s.seconds);
            w.peak.push_back(s.peak_mib);
        }
    }
    std::printf("Packing one hotlap of %zu MB (median of %d runs)\n\n", megabytes, runs);
    std::printf("| command | time | peak memory |\n|---|---|---|\n");
    for (const row& w : rows) {
        if (w.seconds.empty()) {
            std::printf("| %s | (zip not installed) | |\n", w.what);
            continue;
        }
        std::printf("| %s | %.2f s | %.1f MiB |\n", w.what, median(w.seconds), median(w.peak));
    }
    return 0;
}
