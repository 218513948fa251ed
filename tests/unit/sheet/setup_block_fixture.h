// The setup block's tests, on both systems and on one only: the example
// setup and its block, and the fixture they share (a scratch folder, the
// block written for a setup path).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "record/form_record.h"
#include "sheet/setup_block.h"
#include "support/test_files.h"

namespace setup_block_test {

using test_files::read_file;
using test_files::write_file;

// Per-wheel groups, each rear left, rear right, front left, front right.
inline void set_group(std::vector<uint8_t>& b, size_t offset, uint8_t rl, uint8_t rr, uint8_t fl, uint8_t fr) {
    b[offset] = rl;
    b[offset + 1] = rr;
    b[offset + 2] = fl;
    b[offset + 3] = fr;
}

inline void set_word(std::vector<uint8_t>& b, size_t offset, int16_t v) {
    b[offset] = uint8_t(uint16_t(v) & 0xFF);
    b[offset + 1] = uint8_t(uint16_t(v) >> 8);
}

// The setup of the documented example block.
inline std::vector<uint8_t> example_setup() {
    std::vector<uint8_t> b(84, 0);
    b[32] = 14;
    b[33] = 12;
    const uint8_t gears[] = {22, 28, 33, 38, 42, 46};
    std::memcpy(&b[34], gears, sizeof gears);
    b[41] = 52;
    set_group(b, 48, 4, 4, 6, 6);
    set_group(b, 52, 9, 9, 11, 11);
    set_group(b, 56, 13, 13, 15, 15);
    set_group(b, 60, 6, 6, 8, 8);
    set_group(b, 64, 10, 10, 12, 12);
    set_group(b, 68, 95, 95, 110, 110);
    set_group(b, 72, 40, 40, 20, 20);
    set_word(b, 76, 3);
    set_word(b, 78, 4);
    return b;
}

inline const std::string example_block = read_file(PITCARD_TEST_DATA "/sheet/setup_block_example.txt");

struct SetupBlock : ::testing::Test {
    test_files::scratch_folder dir{"pitcard-setup"};
    void SetUp() override { ASSERT_FALSE(example_block.empty()) << "fixture missing"; }

    std::string file(const char* name) const { return dir.at(name); }

    // Runs the block for a setup path and gives what reached the sheet.
    std::string block_for_path(const std::string& setup_path, int* result = nullptr) {
        form_record form = default_form();
        form.setup_file = setup_path.c_str();
        std::string out;
        const step_result r = append_setup_block(out, form);
        if (result) *result = r.ok ? 0 : -1;
        return out;
    }
    std::string block_for(const std::vector<uint8_t>& bytes, int* result = nullptr) {
        write_file(file("CAR.CSA"), bytes);
        return block_for_path(file("CAR.CSA"), result);
    }
};

}  // namespace setup_block_test
