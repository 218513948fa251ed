// The command line on any words: whatever the bytes, the parse gives one
// kind of run; a refusal is one printable line; the names it keeps hold no
// NUL and no control character, and are the words exactly as a name is
// taken (a quoted one without its quotes).
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "dos/cp437.h"
#include "dos/name_rules.h"
#include "driver/options.h"
#include "fuzz_support.h"

namespace {

void check_name(const std::optional<std::string>& name) {
    if (!name) return;
    FUZZ_CHECK(name->find('\0') == std::string::npos);
    for (unsigned char c : *name) FUZZ_CHECK(c >= 32 && c != 127);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<std::string> words;
    static const char* const options[] = {"--", "--help", "--version", "--sheet", "--zip", "-", "-x"};
    while (in.remaining_bytes() > 0 && words.size() < 8) {
        if (in.ConsumeBool())
            words.push_back(in.PickValueInArray(options));
        else
            words.push_back(in.ConsumeRandomLengthString(120));
    }
    const bool dashed_are_files = in.ConsumeBool();
    const command_line cmd = parse_command_line(words, [&](const std::string&) { return dashed_are_files; });

    if (cmd.mode == run_mode::refused) {
        FUZZ_CHECK(!cmd.error.empty());
        for (unsigned char c : cmd.error)
            FUZZ_CHECK(c >= 32 && c != 127);  // one line, nothing for the terminal to act on
        std::string cp437;
        FUZZ_CHECK(utf8_to_cp437(cmd.error, cp437) || cmd.error.find("U+") != std::string::npos);
        return 0;
    }
    check_name(cmd.names.hotlap);
    check_name(cmd.names.setup);
    for (const std::string& more : cmd.more_hotlaps) {
        check_name(more);
        FUZZ_CHECK(!more.empty());
    }
    if (cmd.mode != run_mode::sheet) FUZZ_CHECK(cmd.more_hotlaps.empty());
    if (cmd.mode == run_mode::sheet) FUZZ_CHECK(cmd.names.hotlap && !cmd.names.hotlap->empty());
    if (cmd.mode != run_mode::sheet)
        FUZZ_CHECK(!cmd.zip || cmd.mode == run_mode::help || cmd.mode == run_mode::version);
    // A kept name reads back as the word it came from, taken as a name.
    for (const auto* name : {&cmd.names.hotlap, &cmd.names.setup}) {
        if (!*name) continue;
        bool found = false;
        for (const std::string& w : words) found = found || settled_file_name(w) == **name;
        FUZZ_CHECK(found);
    }
    return 0;
}
