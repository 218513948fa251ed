// The wildcard matcher of the directory search on any pattern and name, and
// the search itself on any last component in a folder of known files:
// every name it reports is a normal file there that the matcher accepts,
// reported once.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "dos/dir_search.h"
#include "fuzz_support.h"

namespace {

const char* const scratch_files[] = {"LAP1.HLA",        "lap2.hlb",    "A.B.C",         "NODOT",
                                     ".HIDDEN",         "x",           "TWO..DOTS",     "trailing.",
                                     "caf\xc3\xa9.CSA", "bad\xff.CSA", "S P A C E.HLA", "a*b?.c"};

std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Runs of * made one, as the search does before it matches.
std::string one_star_per_run(const std::string& p) {
    std::string out;
    for (char c : p)
        if (!(c == '*' && !out.empty() && out.back() == '*')) out += c;
    return out;
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_scratch_dir();
    mkdir("FOLDER.HLA", 0755);
    for (const char* name : scratch_files) write_file(name, "x", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string pattern = in.ConsumeRandomLengthString(600);
    std::string name = in.ConsumeRandomLengthString(300);
    pattern.resize(std::strlen(pattern.c_str()));
    name.resize(std::strlen(name.c_str()));

    bool matched = wildcard_match(pattern.c_str(), name.c_str());
    // A name is its own pattern, in either case; * takes anything.
    if (!has_wildcard(name)) {
        FUZZ_CHECK(wildcard_match(name.c_str(), name.c_str()));
        FUZZ_CHECK(wildcard_match(upper_ascii(name).c_str(), name.c_str()));
    }
    FUZZ_CHECK(wildcard_match("*", name.c_str()));
    (void)matched;

    // The search over the scratch folder, with any last component.
    for (char& c : pattern)
        if (c == '/' || c == '\\') c = '_';
    const std::string searched = one_star_per_run(pattern);
    search_block block;
    std::set<std::string> seen;
    int steps = 0;
    for (int r = findfirst(pattern.c_str(), &block, fa_normal); r == 0; r = findnext(&block)) {
        FUZZ_CHECK(text_terminated(block.ff_name, sizeof block.ff_name));
        FUZZ_CHECK(std::strchr(block.ff_name, '/') == nullptr);
        if (!wildcard_match(searched.c_str(), block.ff_name))
            std::fprintf(stderr, "pattern \"%s\" found \"%s\"\n", pattern.c_str(), block.ff_name);
        FUZZ_CHECK(wildcard_match(searched.c_str(), block.ff_name));
        FUZZ_CHECK(seen.insert(block.ff_name).second);
        FUZZ_CHECK(std::string(block.ff_name) != "FOLDER.HLA");
        FUZZ_CHECK(++steps <= int(sizeof scratch_files / sizeof *scratch_files));
        if (in.remaining_bytes() && in.ConsumeBool()) break;  // a search given up part way
    }
    return 0;
}
