// Pitcards without the form: `pitcard --sheet` over a folder of 1,000
// hotlaps, one process per hotlap as a shell loop runs it.
//
// The folder holds the hotlaps (LAPS/GP2Lnnnn_1_23_456.HLA, a few KB each),
// one setup file and a copy of the program with a saved form beside it.
// Timed, each as one shell command:
//   - the loop writing the Pitcards,
//   - the same loop with --zip (a Pitcard and an archive per hotlap),
//   - the loop running `pitcard --version`, the program's start alone,
//   - the loop running /bin/true instead, the cost of the shell and the
//     processes alone.
// Each figure is the median of the runs; every run checks that each hotlap
// got its Pitcard and that the saved form was left as it was.
//
//   bench_sheet [runs] [hotlaps]      (defaults 5 and 1000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pty/pty_terminal.h"
#include "support/form_image.h"

namespace {

namespace fs = std::filesystem;
using bench_clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A saved form: driver, e-mail, comment and choices, so each Pitcard has
// its whole text.
std::string saved_form() {
    return record_image({
        {"setup_file", "SETUPS/MON.CSA"},
        {"performance", 1},  // yes
        {"control", 3},      // wheel
        {"steering_help", 2},
        {"opposite_lock_help", 2},
        {"throttle_help", 2},
        {"driver", "Bench Driver"},
        {"email", "bench@example.org"},
        {"url", "example.org/laps"},
        {"comment", "One of many"},
    });
}

// Runs command in dir through the shell; the wall time in seconds, or a
// negative number when it failed.
double timed_shell(const fs::path& dir, const std::string& command) {
    const std::string line = "cd '" + dir.string() + "' && " + command;
    const auto t0 = bench_clock::now();
    const int status = std::system(line.c_str());
    const double s = std::chrono::duration<double>(bench_clock::now() - t0).count();
    return status == 0 ? s : -1;
}

size_t count_with_extension(const fs::path& dir, const std::string& ext) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ext) ++n;
    return n;
}

void remove_with_extension(const fs::path& dir, const std::string& ext) {
    std::vector<fs::path> doomed;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ext) doomed.push_back(e.path());
    for (const auto& p : doomed) fs::remove(p);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int hotlaps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;

    temp_dir dir;
    const fs::path root = dir.path();
    if (copy_program(PITCARD_BINARY, dir.path()).empty()) {
        std::fprintf(stderr, "bench_sheet: cannot copy the program\n");
        return 1;
    }
    const std::string form = saved_form();
    put(root / "pitcard.CFG", form);
    std::string setup(84, '\0');
    for (size_t i = 0; i < setup.size(); ++i) setup[i] = char(i * 37 + 11);
    put(root / "SETUPS/MON.CSA", setup);
    const std::string lap(4096, 'L');
    for (int i = 0; i < hotlaps; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "LAPS/GP2L%04d_1_23_456.HLA", i);
        put(root / name, lap);
    }

    const std::string loop = "for f in LAPS/*.HLA; do ";
    const std::string sheet_loop = loop + "./pitcard --sheet \"$f\" >/dev/null || exit 1; done";
    const std::string zip_loop = loop + "./pitcard --sheet --zip \"$f\" >/dev/null || exit 1; done";
    const std::string start_loop = loop + "./pitcard --version >/dev/null || exit 1; done";
    const std::string empty_loop = loop + "/bin/true \"$f\" >/dev/null || exit 1; done";

    std::vector<double> sheet_s, zip_s, start_s, empty_s;
    for (int run = 0; run < runs; ++run) {
        remove_with_extension(root / "LAPS", ".HTA");
        remove_with_extension(root, ".ZIP");
        const double s = timed_shell(root, sheet_loop);
        if (s < 0 || count_with_extension(root / "LAPS", ".HTA") != size_t(hotlaps)) {
            std::fprintf(stderr, "bench_sheet: the --sheet loop did not write every Pitcard\n");
            return 1;
        }
        sheet_s.push_back(s);

        remove_with_extension(root / "LAPS", ".HTA");
        const double z = timed_shell(root, zip_loop);
        if (z < 0 || count_with_extension(root, ".ZIP") != size_t(hotlaps)) {
            std::fprintf(stderr, "bench_sheet: the --sheet --zip loop did not write every archive\n");
            return 1;
        }
        zip_s.push_back(z);

        start_s.push_back(timed_shell(root, start_loop));
        empty_s.push_back(timed_shell(root, empty_loop));
        if (get(root / "pitcard.CFG") != form) {
            std::fprintf(stderr, "bench_sheet: the saved form changed\n");
            return 1;
        }
    }

    const double sheet = median(sheet_s), zip = median(zip_s), start = median(start_s), empty = median(empty_s);
    std::printf("pitcard --sheet over %d hotlaps, one process each from a shell loop (median of %d runs)\n\n",
                hotlaps, runs);
    std::printf("| loop | total | per hotlap | Pitcards per second |\n|---|---|---|---|\n");
    std::printf("| `pitcard --sheet \"$f\"` | %.2f s | %.2f ms | %.0f |\n", sheet, sheet * 1000 / hotlaps,
                hotlaps / sheet);
    std::printf("| `pitcard --sheet --zip \"$f\"` | %.2f s | %.2f ms | %.0f |\n", zip, zip * 1000 / hotlaps,
                hotlaps / zip);
    std::printf("| `pitcard --version` (the program's start alone) | %.3f s | %.3f ms | |\n", start,
                start * 1000 / hotlaps);
    std::printf("| `/bin/true \"$f\"` (the loop and its processes) | %.3f s | %.3f ms | |\n", empty, empty * 1000 / hotlaps);
    return 0;
}
