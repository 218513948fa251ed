#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/dir_search.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using test_files::scratch_folder;

// Every name a search yields, in the order it yields them.
std::vector<std::string> search_all(const std::string& pattern) {
    std::vector<std::string> names;
    search_block b;
    for (int r = findfirst(pattern.c_str(), &b, fa_normal); r == 0; r = findnext(&b)) names.push_back(b.ff_name);
    return names;
}

std::set<std::string> found(const std::string& pattern) {
    auto v = search_all(pattern);
    return {v.begin(), v.end()};
}

}  // namespace

TEST(WildcardMatch, StarQuestionMarkAndLetterCase) {
    struct row {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // clang-format off
    const row rows[] = {
        {"*.HL?", "GP2MON.HLA", true},
        {"*.HL?", "gp2mon.hla", true},
        {"*.hl?", "GP2MON.HLA", true},
        {"*.HL?", "LAP.HL", false},  // ? takes exactly one character
        {"*.HL?", "LAP.HLAB", false},
        {"*.HL?", "LAP.CSA", false},
        {"*.HL?", "two.dots.HLZ", true},
        {"*.HL?", ".HLA", true},  // * may be empty
        {"LAP?.HLA", "LAP1.HLA", true},
        {"LAP?.HLA", "LAP.HLA", false},
        {"L*P*.HLA", "LOOP-UP.HLA", true},
        {"*A*A*A*B", "AAAAAAAAAAAAAAAAAAAA", false},
        {"*A*A*A*B", "xAyAzAwB", true},
        {"***", "", true},
        {"", "", true},
        {"", "A", false},
        {"LAP1.HLA", "lap1.hla", true},
        {"LAP1.HLA", "LAP1.HLAX", false},
        {"LAP.*", "LAP", true},  // DOS: a name without an extension
        {"*.*", "README", true},
        {"*.*", "LAP.HLA", true},
        {"LAP.*", "LAPX", false},
        {"*.**", "NODOT", true},  // a run of stars is one star
        {"caf\xc3\xa9.*", "CAF\xc3\x89.HLA", true},  // é and É
        {"\xc3\xbc*", "\xc3\x9c" "BER", true},        // ü and Ü
        {"\xc3\xa9*", "E", false},                   // é is not e
        {"?.HLA", "\xe6\x97\xa5.HLA", true},          // ? is one character of three bytes
        {"??.HLA", "\xe6\x97\xa5.HLA", false},
        {"?.HLA", "\xff.HLA", true},                  // and a byte that starts none is one
        {"\xe6*", "\xe6\x97\xa5", false},              // a part of a character is none
        {"[a]*", "[A]X", true},              // brackets are plain characters
    };
    // clang-format on
    for (const row& r : rows) EXPECT_EQ(wildcard_match(r.pattern, r.name), r.matches) << r.pattern << " vs " << r.name;
}

TEST(WildcardMatch, ManyStarsBacktrackCorrectly) {
    std::string name(255, 'A');
    std::string pattern;
    for (int i = 0; i < 120; ++i) pattern += "*A";
    pattern += "*B";
    EXPECT_FALSE(wildcard_match(pattern.c_str(), name.c_str()));
    name.back() = 'B';
    EXPECT_TRUE(wildcard_match(pattern.c_str(), name.c_str()));
}

TEST(DirSearch, FolderPartAsGivenWithEitherSeparator) {
    scratch_folder d;
    fs::create_directories(d.at("GP2/HOTLAPS"));
    d.file("GP2/HOTLAPS/LAP1.HLA");
    d.file("GP2/HOTLAPS/lap2.hlb");
    d.file("GP2/HOTLAPS/SETUP.CSA");
    d.file("GP2/OTHER.HLA");
    const std::set<std::string> laps{"LAP1.HLA", "lap2.hlb"};
    EXPECT_EQ(found(d.path + "/GP2/HOTLAPS/*.HL?"), laps);
    EXPECT_EQ(found(d.path + "\\GP2\\HOTLAPS\\*.HL?"), laps);
    EXPECT_EQ(found(d.path + "/GP2\\HOTLAPS/*.hl?"), laps);
    EXPECT_EQ(found(d.path + "/GP2/HOTLAPS/"), std::set<std::string>{});  // nothing to match

    // Without a folder the search is in the current directory.
    std::set<std::string> relative, nested;
    {
        test_files::current_folder in_gp2(d.at("GP2"));
        relative = found("*.HL?");
        nested = found("HOTLAPS/*.HL?");
    }
    EXPECT_EQ(relative, std::set<std::string>{"OTHER.HLA"});
    EXPECT_EQ(nested, laps);
}

TEST(DirSearch, EndsCleanlyWhenNothingMatchesOrTheFolderIsMissing) {
    scratch_folder d;
    d.file("LAP1.HLA");
    for (std::string pattern : {d.path + "/*.CS?", d.path + "/NOWHERE/*.HL?", d.at("LAP1.HLA/*"), std::string()}) {
        search_block b;
        EXPECT_NE(findfirst(pattern.c_str(), &b, fa_normal), 0) << pattern;
        EXPECT_TRUE(b.names.empty());
        EXPECT_NE(findnext(&b), 0);  // past the end stays at the end
    }
    search_block b;
    EXPECT_NE(findfirst(nullptr, &b, fa_normal), 0);
}

TEST(DirSearch, ABlockCanBeClosedEarlyAndReused) {
    scratch_folder d;
    for (const char* n : {"A.HLA", "B.HLA", "C.HLA"}) d.file(n);
    search_block b;
    ASSERT_EQ(findfirst((d.path + "/*.HLA").c_str(), &b, fa_normal), 0);
    // A second findfirst on a running block starts over without leaking it.
    ASSERT_EQ(findfirst((d.path + "/B.*").c_str(), &b, fa_normal), 0);
    EXPECT_STREQ(b.ff_name, "B.HLA");
    EXPECT_NE(findnext(&b), 0);
}

// Every name is found as the system spells it, whatever its script or
// length; only names with control characters, a pattern's characters or
// a backslash are left out.
TEST(DirSearch, NamesComeAsTheSystemSpellsThem) {
    scratch_folder d;
    const std::string long_name = std::string(200, 'L') + ".HLA";
    // clang-format off
    const std::set<std::string> listed{"caf\xc3\xa9.HLA",                 // é
                                       "\xc3\x9c" "BER.HLA",              // Ü
                                       "\xe6\x97\xa5\xe6\x9c\xac.HLA",    // CJK
                                       "\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3.HLA",  // Cyrillic
                                       "GP2 \xc5\x81\xc3\xb3\x64\xc5\xba 1_18_532.HLA",  // Polish
                                       "\xe2\x98\xba.HLA",                // ☺
                                       long_name};
    // clang-format on
    for (const std::string& n : listed) d.file(n);
    std::set<std::string> want = listed;
    fs::create_directory(d.at("LAPS"));
    d.file("LAPS/GP2MON.HLA", "another file");
    EXPECT_EQ(found(d.path + "/*.HLA"), want);
    // Letter case across the accented pair, and a folder named as the system does.
    EXPECT_EQ(found(d.path + "/CAF\xc3\x89.*"), std::set<std::string>{"caf\xc3\xa9.HLA"});
    fs::create_directory(d.at("pi\xc3\xa8"
                              "ces"));
    d.file("pi\xc3\xa8"
           "ces/LAP.HLA");
    EXPECT_EQ(found(d.path + "/pi\xc3\xa8"
                             "ces/*.HL?"),
              std::set<std::string>{"LAP.HLA"});
    // ? takes one character, however many bytes it has.
    EXPECT_EQ(found(d.path + "/\xd0\x9a???.HLA"), std::set<std::string>{"\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3.HLA"});
}

TEST(DirSearch, NoNameReachesTheLongestLimitUncut) {
    scratch_folder d;
    // The longest name the file system allows comes back whole.
    std::string longest = std::string(255 - 4, 'N') + ".HLA";
    d.file(longest);
    auto names = search_all(d.path + "/*");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], longest);
    // A pattern whose last component is too long for any name finds nothing
    // rather than matching a cut copy of it.
    std::string huge = d.path + "/" + std::string(2 * ff_name_max + 3, '?');
    search_block b;
    EXPECT_NE(findfirst(huge.c_str(), &b, fa_normal), 0);
}
