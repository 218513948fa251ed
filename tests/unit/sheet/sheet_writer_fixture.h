// The sheet writer's tests, on both systems and on POSIX only: the fixture
// they share (a fresh current folder per case, the documented examples).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "record/form_record.h"
#include "support/test_files.h"

namespace sheet_writer_test {

using test_files::write_file;

inline std::string first_line(const std::string& text) { return text.substr(0, text.find("\r\n")); }

// The example setup of the setup block's fixture, as file bytes.
inline std::string example_setup_bytes() {
    std::string b(84, '\0');
    const unsigned char v[] = {14, 12, 22, 28, 33, 38, 42, 46};
    std::memcpy(&b[32], v, sizeof v);
    b[41] = 52;
    const unsigned char groups[] = {4, 4, 6,  6,  9,  9,  11, 11, 13,  13,  15, 15, 6,  6,
                                    8, 8, 10, 10, 12, 12, 95, 95, 110, 110, 40, 40, 20, 20};
    std::memcpy(&b[48], groups, sizeof groups);
    b[76] = 3;
    b[78] = 4;
    return b;
}

// Every case runs in a fresh folder of its own, which is the current one, so
// that the paths of the documented examples can be used as they stand.
struct WriteSheet : ::testing::Test {
    test_files::scratch_folder dir{"pitcard-sheet"};
    test_files::current_folder inside{dir.path};
    form_record form;

    void SetUp() override { form = default_form(); }

    static void make_dirs(const char* path) { std::filesystem::create_directories(path); }

    // The form names a hotlap that is there: a file at its name, a
    // backslash taken as the separator the writer takes it for.
    void lap(const char* name) {
        form.hotlap_file = name;
        std::string disk = name;
        for (char& c : disk)
            if (c == '\\') c = '/';
        write_file(disk, "hotlap bytes");
    }

    // The Monaco example's record: its setup file cannot be opened.
    void monaco() {
        lap("C:\\GP2\\HOTLAPS\\MONACO.HLD");
        form.setup_file = "C:\\GP2\\HOTLAPS\\MISSING.CSD";
        form.circuit = 4;
        form.lap_time = "1:21.345";
        form.performance = 1;
        form.control = 3;
        form.steering_help = form.opposite_lock_help = form.throttle_help = 2;
        form.driver = "Player One";
        form.comment = "Dry track, full tank.";
    }
};

}  // namespace sheet_writer_test
