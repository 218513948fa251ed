// Pitcards without the form: `pitcard --sheet` over a folder of 1,000
// hotlaps, one process per hotlap as a shell loop runs it, beside the
// floors the same loop reaches with the least a program can do.
//
// The folder holds the hotlaps (LAPS/GP2Lnnnn_1_23_456.HLA, 4 KB each), one
// setup file, a copy of the program with a saved form beside it and, when
// scripts/package.sh has built it, a copy of the portable Linux binary in
// portable/ with the same form. Each row is timed, as one shell command per
// column, for the default build, the portable binary and the floor:
//   - start: `pitcard --version`, against an empty static C program;
//   - a Pitcard: `pitcard --sheet`, against a static C writer that writes
//     4 KB into a temporary file, flushes it, renames it over the Pitcard's
//     name and flushes the folder (bench/floors/writer.c);
//   - a Pitcard and its ZIP: `pitcard --sheet --zip`, against that writer
//     followed by `zip -q` (when zip is installed), and once more with the
//     archive and its folder flushed after it, as the program does;
//   - the loop running /bin/true: the shell and its processes alone;
//   - all the hotlaps in one run, `pitcard --sheet [--zip] LAPS/*.HLA`,
//     against the same floors' loops (the writer; the writer, `zip -q` and
//     `sync`), per hotlap: the start paid once.
// The runs take turns, so a busy moment of the machine falls on all
// columns alike; each figure is the median of the runs. Every run checks
// that each hotlap got its Pitcard (and archive), and that the saved form
// was left as it was.
//
//   bench_sheet [runs] [hotlaps] [portable binary]      (defaults 5, 1000, dist/'s)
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

// One column of a row: the command the loop runs for each hotlap "$f",
// where its outputs land (none for the start), and its runs' times.
struct column {
    std::string command;
    fs::path outputs;
    std::string extension;
    std::vector<double> seconds;
    bool loop = true;  // once for each hotlap, or once for all
};

bool have_zip() { return std::system("command -v zip >/dev/null 2>&1") == 0; }

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int hotlaps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const std::string portable_binary = argc > 3 ? argv[3] : PITCARD_PORTABLE_BINARY;

    temp_dir dir;
    const fs::path root = dir.path();
    const std::string form = saved_form();
    if (copy_program(PITCARD_BINARY, root.string()).empty()) {
        std::fprintf(stderr, "bench_sheet: cannot copy the program\n");
        return 1;
    }
    put(root / "pitcard.CFG", form);
    const bool portable = fs::exists(portable_binary);
    if (portable) {
        fs::create_directories(root / "portable");
        if (copy_program(portable_binary, (root / "portable").string()).empty()) {
            std::fprintf(stderr, "bench_sheet: cannot copy %s\n", portable_binary.c_str());
            return 1;
        }
        put(root / "portable/pitcard.CFG", form);
    }
    std::string setup(84, '\0');
    for (size_t i = 0; i < setup.size(); ++i) setup[i] = char(i * 37 + 11);
    put(root / "SETUPS/MON.CSA", setup);
    const std::string lap(4096, 'L');
    for (int i = 0; i < hotlaps; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "LAPS/GP2L%04d_1_23_456.HLA", i);
        put(root / name, lap);
    }
    const bool zip = have_zip();

    // Rows: start, a Pitcard, a Pitcard and its ZIP; columns: the default
    // build, the portable binary, the floor.
    const std::string empty_floor = PITCARD_FLOOR_EMPTY, writer = PITCARD_FLOOR_WRITER;
    const std::string zip_floor =
        "'" + writer + "' \"$f\" && b=${f##*/} && zip -qj \"${b%.HLA}.ZIP\" \"$f\" \"${f%.HLA}.HTA\"";
    const fs::path laps = root / "LAPS";
    column table[3][3] = {
        {{"./pitcard --version", {}, "", {}},
         {"portable/pitcard --version", {}, "", {}},
         {"'" + empty_floor + "'", {}, "", {}}},
        {{"./pitcard --sheet \"$f\"", laps, ".HTA", {}},
         {"portable/pitcard --sheet \"$f\"", laps, ".HTA", {}},
         {"'" + writer + "' \"$f\"", laps, ".HTA", {}}},
        {{"./pitcard --sheet --zip \"$f\"", root, ".ZIP", {}},
         {"portable/pitcard --sheet --zip \"$f\"", root, ".ZIP", {}},
         {zip_floor, root, ".ZIP", {}}},
    };
    column shell{"/bin/true \"$f\"", {}, "", {}};
    // The program flushes the archive and its folder as it does the
    // Pitcard; zip does neither. The same floor with that flush (one more
    // process: coreutils' sync of the archive and the folder).
    column zip_flushed{zip_floor + " && sync \"${b%.HLA}.ZIP\" .", root, ".ZIP", {}};
    // All the hotlaps in one run: the default build, the portable binary.
    column once[2][2] = {
        {{"./pitcard --sheet LAPS/*.HLA", laps, ".HTA", {}, false},
         {"portable/pitcard --sheet LAPS/*.HLA", laps, ".HTA", {}, false}},
        {{"./pitcard --sheet --zip LAPS/*.HLA", root, ".ZIP", {}, false},
         {"portable/pitcard --sheet --zip LAPS/*.HLA", root, ".ZIP", {}, false}},
    };
    auto take = [&](column& c) {
        remove_with_extension(laps, ".HTA");
        remove_with_extension(root, ".ZIP");
        const double s =
            timed_shell(root, c.loop ? "for f in LAPS/*.HLA; do " + c.command + " >/dev/null || exit 1; done"
                                     : c.command + " >/dev/null");
        if (s < 0 || (!c.extension.empty() && count_with_extension(c.outputs, c.extension) != size_t(hotlaps))) {
            std::fprintf(stderr, "bench_sheet: the loop of %s did not write every file\n", c.command.c_str());
            return false;
        }
        c.seconds.push_back(s);
        return true;
    };
    for (int run = 0; run < runs; ++run) {
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                if ((col == 1 && !portable) || (row == 2 && col == 2 && !zip)) continue;
                if (!take(table[row][col])) return 1;
            }
        if (!take(shell) || (zip && !take(zip_flushed))) return 1;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                if ((col == 0 || portable) && !take(once[row][col])) return 1;
        if (get(root / "pitcard.CFG") != form || (portable && get(root / "portable/pitcard.CFG") != form)) {
            std::fprintf(stderr, "bench_sheet: the saved form changed\n");
            return 1;
        }
    }

    const char* names[3] = {"start (`--version`)", "a Pitcard (`--sheet`)", "a Pitcard and its ZIP (`--sheet --zip`)"};
    const char* floors[3] = {"an empty static C program", "a static C writer: 4 KB, flushed, renamed, folder flushed",
                             "that writer, then `zip -q`"};
    const double goals[3] = {1.3, 1.2, 1.0};
    auto ms = [&](const column& c) { return median(c.seconds) * 1000 / hotlaps; };
    std::printf(
        "pitcard over %d hotlaps of 4 KB, one process each from a shell loop; per hotlap, median of %d runs\n\n",
        hotlaps, runs);
    std::printf("| per hotlap | default build | portable binary | floor | portable / floor (goal) |\n"
                "|---|---|---|---|---|\n");
    for (int row = 0; row < 3; ++row) {
        char cells[3][64];
        for (int col = 0; col < 3; ++col) {
            if (table[row][col].seconds.empty())
                std::snprintf(cells[col], sizeof cells[col], "%s", col == 1 ? "not built" : "no `zip`");
            else
                std::snprintf(cells[col], sizeof cells[col], "%.2f ms", ms(table[row][col]));
        }
        std::string ratio = "-";
        if (!table[row][1].seconds.empty() && !table[row][2].seconds.empty()) {
            const double r = ms(table[row][1]) / ms(table[row][2]);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.2f (%s %.1f: %s)", r, "\xE2\x89\xA4", goals[row],
                          r <= goals[row] ? "met" : "not met");
            ratio = buf;
        }
        std::printf("| %s | %s | %s | %s, %s | %s |\n", names[row], cells[0], cells[1], cells[2], floors[row],
                    ratio.c_str());
    }
    std::printf("| the loop and its processes (`/bin/true`) | %.2f ms | | | |\n", ms(shell));
    if (zip) {
        std::printf("\nThe ZIP's floor with the archive and its folder flushed, as the program does (`sync`): %.2f ms",
                    ms(zip_flushed));
        if (portable) std::printf("; portable / that floor %.2f", ms(table[2][1]) / ms(zip_flushed));
        std::printf("\n");
    }
    std::printf("\nAll %d hotlaps in one run, per hotlap (the floors are the loops above)\n\n", hotlaps);
    std::printf("| per hotlap | default build | portable binary | floor | default / floor | portable / floor (goal) |\n"
                "|---|---|---|---|---|---|\n");
    const column* once_floor[2] = {&table[1][2], zip ? &zip_flushed : nullptr};
    const char* once_names[2] = {"Pitcards (`--sheet LAPS/*.HLA`)", "Pitcards and ZIPs (`--sheet --zip LAPS/*.HLA`)"};
    const char* once_floor_names[2] = {"the writer", "the writer, `zip -q`, `sync`"};
    for (int row = 0; row < 2; ++row) {
        if (!once_floor[row]) continue;
        const double floor = ms(*once_floor[row]);
        char portable_cell[64] = "not built", portable_ratio[64] = "-";
        if (portable) {
            std::snprintf(portable_cell, sizeof portable_cell, "%.2f ms", ms(once[row][1]));
            std::snprintf(portable_ratio, sizeof portable_ratio, "%.2f (\xE2\x89\xA4 1.1: %s)",
                          ms(once[row][1]) / floor, ms(once[row][1]) / floor <= 1.1 ? "met" : "not met");
        }
        std::printf("| %s | %.2f ms | %s | %.2f ms, %s | %.2f | %s |\n", once_names[row], ms(once[row][0]),
                    portable_cell, floor, once_floor_names[row], ms(once[row][0]) / floor, portable_ratio);
    }
    std::printf("\nPitcards per second: %.0f from the default build", 1000 / ms(table[1][0]));
    if (portable) std::printf(", %.0f from the portable binary", 1000 / ms(table[1][1]));
    std::printf("\n");
    return 0;
}
