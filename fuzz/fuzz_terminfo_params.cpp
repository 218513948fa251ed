// The terminfo expansion on any string and numbers, as a terminal
// description from anywhere (TERMINFO may name any folder) can hold: no
// crash and no undefined behaviour, the same bytes every time, and no more
// bytes than the string's own widths allow.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_support.h"
#include "terminal/terminfo_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int p1 = in.ConsumeIntegral<int>();
    const int p2 = in.ConsumeIntegral<int>();
    const std::string format = in.ConsumeRemainingBytesAsString();
    std::string once, again;
    append_params(once, format, p1, p2);
    append_params(again, format, p1, p2);
    FUZZ_CHECK(once == again);
    // Each byte of the string gives at most one conversion, and a
    // conversion at most its width (under 10,000) or a number's digits.
    FUZZ_CHECK(once.size() <= format.size() * 10050);
    return 0;
}
