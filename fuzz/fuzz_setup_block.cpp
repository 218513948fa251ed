// The setup block on any setup file: any bytes, any length, written to a
// file and decoded into a string.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sheet/setup_block.h"

namespace {

constexpr size_t setup_rec_size = 84;

// The block written for the file named in setup_file, and the result.
std::string block_for(const char* setup_file, int& result) {
    form_record form = default_form();
    form.setup_file = setup_file;
    std::string block;
    result = append_setup_block(block, form).ok ? 0 : -1;
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_scratch_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_file("SETUP.CSA", data, size);
    int result = 0;
    const std::string block = block_for("SETUP.CSA", result);
    FUZZ_CHECK(result == 0 || result == -1);

    if (size >= setup_rec_size) {
        // Only the record counts: what follows it, and the bytes of the
        // record that mean nothing, leave the block as it is.
        std::vector<uint8_t> rec(data, data + setup_rec_size);
        for (size_t i = 0; i < 32; ++i) rec[i] = 0;
        rec[40] = 0;
        for (size_t i = 42; i < 48; ++i) rec[i] = 0;
        for (size_t i = 80; i < 84; ++i) rec[i] = 0;
        write_file("PLAIN.CSA", rec.data(), rec.size());
        int plain_result = 0;
        FUZZ_CHECK(block_for("PLAIN.CSA", plain_result) == block);
        FUZZ_CHECK(plain_result == result);
    }

    // Names that open no setup file give the notice line.
    for (const char* name : {"", "MISSING.CSA", "."}) {
        int missing = 0;
        const std::string notice = block_for(name, missing);
        if (std::string(name) != ".") FUZZ_CHECK(missing == -1);
        FUZZ_CHECK(notice.find('\0') == std::string::npos);
    }
    return 0;
}
