// The terminal key decoder on any byte stream, cut into any chunks with the
// escape wait running out at any point. Every key it hands out is a code
// the console can pass on (1 to 255, or 256 plus a scan code), and how the
// bytes were cut does not change the keys.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "console/keys.h"
#include "fuzz_support.h"

namespace {

void take_keys(key_decoder& d, std::vector<int>& out) {
    for (int k; (k = d.next()) != -1;) {
        // 0 would read as the first half of an extended key. A character
        // without a code page 437 form is its unicode_key, never a C1
        // control character.
        FUZZ_CHECK((k >= 1 && k <= 511) || (is_unicode_key(k) && key_code_point(k) >= 0xA0));
        out.push_back(k);
        FUZZ_CHECK(out.size() < 1000000);
    }
}

// A run of parameter bytes long enough to reach the decoder's limit on a
// sequence held incomplete: such garbage is dropped where the cut falls, so
// the cut may change which of its bytes come out as characters.
bool has_overlong_parameters(const std::string& s) {
    size_t run = 0;
    for (unsigned char c : s) {
        run = (c >= 0x20 && c <= 0x3F) ? run + 1 : 0;
        if (run >= 28) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool utf8 = in.ConsumeBool();
    key_decoder chunked(utf8), whole(utf8);

    // A few key strings from a terminal description.
    const int extra = in.ConsumeIntegralInRange(0, 3);
    std::vector<std::string> added;
    for (int i = 0; i < extra; ++i) {
        std::string seq = in.ConsumeRandomLengthString(8);
        added.push_back(seq);
        int key = in.ConsumeIntegralInRange(256 + 1, 256 + 255);
        chunked.add_sequence(seq, key);
        if (std::getenv("FUZZ_VERBOSE")) {
            std::fprintf(stderr, "sequence %d:", key);
            for (unsigned char c : seq) std::fprintf(stderr, " %02x", c);
            std::fprintf(stderr, "\n");
        }
        whole.add_sequence(seq, key);
    }

    // The stream in chunks; between chunks the wait may run out.
    std::vector<int> keys;
    std::string stream;
    std::vector<size_t> cuts;  // where each chunk ended, for the report
    bool waited_between = false;
    while (in.remaining_bytes() > 0) {
        std::string chunk = in.ConsumeRandomLengthString(64);
        chunked.feed(chunk);
        stream += chunk;
        cuts.push_back(stream.size());
        take_keys(chunked, keys);
        if (chunked.waiting() && in.ConsumeBool()) {
            chunked.timed_out();
            FUZZ_CHECK(!chunked.waiting());
            take_keys(chunked, keys);
            waited_between = true;
        }
    }
    chunked.timed_out();
    FUZZ_CHECK(!chunked.waiting());
    take_keys(chunked, keys);

    // Without a timeout in between, the cut makes no difference.
    if (!waited_between && !has_overlong_parameters(stream)) {
        std::vector<int> at_once;
        whole.feed(stream);
        take_keys(whole, at_once);
        whole.timed_out();
        take_keys(whole, at_once);
        if (at_once != keys) {
            std::fprintf(stderr, "stream:");
            for (unsigned char c : stream) std::fprintf(stderr, " %02x", c);
            std::fprintf(stderr, "\ncut after bytes:");
            for (size_t c : cuts) std::fprintf(stderr, " %zu", c);
            std::fprintf(stderr, "\nin chunks:");
            for (int k : keys) std::fprintf(stderr, " %d", k);
            std::fprintf(stderr, "\nat once:");
            for (int k : at_once) std::fprintf(stderr, " %d", k);
            std::fprintf(stderr, "\n");
        }
        FUZZ_CHECK(at_once == keys);
    }

    int k = in.ConsumeIntegral<int>(), mod = in.ConsumeIntegral<int>();
    (void)modified_key(k, mod);
    for (int m = 0; m <= 16; ++m) {
        int got = modified_key(key_f1 + (size & 15), m);
        FUZZ_CHECK(got >= 1 && got <= 511);
    }
    return 0;
}
