// The selector's list model, without a screen: which names it holds and
// in what order, how each line shows its name, and how a name is found by
// its beginning.
#include "widgets/file_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/keys.h"
#include "file_selector_fixture.h"

namespace {

using file_selector_test::scratch_folder;

}  // namespace

TEST(FileList, CompareNamesOrder) {
    struct row {
        const char* a;
        const char* b;
        int sign;
    };
    const row rows[] = {
        {"AZ.HLA", "A_.HLA", -1},  // _ comes after every letter
        {"AB.HLA", "ABC.HLA", -1},
        {"A.HLA", "A1.HLA", -1},  // the dot before the digits
        {"9.HLA", "A.HLA", -1},
        {"ab.hla", "AB.HLA", 0},  // letter case does not count
        {"b.HLA", "A.HLA", 1},
        {"Z.HLA", "\x82.HLA", -1},  // bytes are unsigned
        {"", "A", -1},
        {"A", "", 1},
    };
    for (const row& r : rows) {
        int c = compare_names(r.a, r.b);
        EXPECT_EQ((c > 0) - (c < 0), r.sign) << r.a << " vs " << r.b;
    }
}

TEST(FileList, ListIsInNameOrder) {
    scratch_folder d;
    for (const char* n : {"_.HLA", "A_.HLA", "AZ.HLA", "ABC.HLA", "AB.HLA", "a1.HLA", "A.HLA", "b.hla", "0.HLA",
                          "\xc3\xa9t\xc3\xa9.HLA", "caf\xc3\xa9.HLA", "NOT.CSA"})
        d.file(n);
    file_list list = load_file_list(d.pattern().c_str());
    ASSERT_EQ(list.count(), 11);
    std::vector<std::string> got;
    for (int32_t i = 0; i < list.count(); ++i) got.push_back(list[i]);
    EXPECT_EQ(got, (std::vector<std::string>{"0.HLA", "A.HLA", "a1.HLA", "AB.HLA", "ABC.HLA", "AZ.HLA", "A_.HLA",
                                             "b.hla", "caf\xc3\xa9.HLA", "_.HLA", "\xc3\xa9t\xc3\xa9.HLA"}));
    EXPECT_EQ(free_file_list(list), 0);
    EXPECT_EQ(list.count(), -1);
    EXPECT_FALSE(list.holds_storage());

    // A search that finds nothing is a list of no names, not no list.
    file_list none = load_file_list(d.pattern("*.XYZ").c_str());
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(file_list().count(), -1);
}

TEST(FileList, LongNamesAreShortenedInTheMiddle) {
    const struct {
        const char* name;
        size_t cells;
        const char* shown;
    } cases[] = {
        {"LAP01.HLA", 15, "LAP01.HLA"},
        {"ABCDEFGHIJK.HLA", 15, "ABCDEFGHIJK.HLA"},  // 15: fits
        {"ABCDEFGHIJKL.HLA", 15, "ABCDEFG~JKL.HLA"},
        {"GP2MON1_23_456.HLA", 15, "GP2MON1~456.HLA"},   // the circuit's letter stays in sight
        {"LONGNAMEFOR.LAPDATA", 15, "LONGNA~.LAPDATA"},  // the whole extension
        {"A.VERYLONGEXTENSION", 15, "A~LONGEXTENSION"},  // too long for that: its end
        {"ABCDEFGHIJKLMNOPQ", 15, "ABCDEFG~KLMNOPQ"},    // no extension
        {".HIDDEN_LONG_NAME_HLA", 15, ".HIDDEN~AME_HLA"},
        {"GP2MON1_23_456.HLA", 72, "GP2MON1_23_456.HLA"},  // the widest line shows any game's name whole
    };
    for (const auto& c : cases) EXPECT_EQ(list_name(c.name, c.cells), c.shown) << c.name;
    const std::string seventy_nine = std::string(40, 'A') + std::string(35, 'B') + ".HLA";
    EXPECT_EQ(list_name(seventy_nine.c_str()), std::string(36, 'A') + "~" + std::string(31, 'B') + ".HLA");
}

// Every matching name is listed exactly as the system spells it, in any
// script and of any length; its line shows it in code page 437, the
// replacement where a character has none, one cell a character.
TEST(FileList, EveryNameAsTheSystemSpellsItShownInCodePage437) {
    const std::string ninety_five = "GP2BRA1_18_532 " + std::string(76, 'x') + ".HLA";
    ASSERT_EQ(ninety_five.size(), 95u);
    // clang-format off
    const struct {
        std::string name;
        std::string shown;
    } names[] = {
        {"GP2 \xc5\x81\xc3\xb3\x64\xc5\xba 1_18_532.HLA", "GP2 ?\xa2" "d? 1_18_532.HLA"},  // Łódź
        {ninety_five, ninety_five.substr(0, 36) + "~" + ninety_five.substr(60)},  // a blank before the dot
        {"GP2BRA1_18_532.HLA", "GP2BRA1_18_532.HLA"},
        {"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd.HLA", std::string(4, '?') + ".HLA"},  // Иван
        {"\xe6\xbc\xa2\xe5\xad\x97.HLA", std::string(2, '?') + ".HLA"},          // 漢字
    };
    // clang-format on
    scratch_folder d;
    for (const auto& n : names) d.file(n.name);
    file_list list = load_file_list(d.pattern().c_str());
    ASSERT_EQ(list.count(), 5);
    for (int32_t i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(list[i]), names[i].name);
        EXPECT_EQ(list.shown(i), names[i].shown);
    }
    // The box is as wide as the longest name in characters, not bytes.
    EXPECT_EQ(list.longest(), 95u);
    free_file_list(list);
    EXPECT_EQ(list.control_names(), 0u);

    // Only the names that fit longest bytes: 12 hold the Cyrillic name (four
    // letters of two bytes each) and the CJK one, not a name of 12 or more
    // characters.
    list = load_file_list(d.pattern().c_str(), 12);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(std::string(list[0]), names[3].name);
    EXPECT_EQ(std::string(list[1]), names[4].name);
}

// Long names that differ only where the first shortened form leaves
// characters out, in any script, still show apart.
TEST(FileList, LongForeignNamesThatDifferStayApart) {
    const std::string start = "\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3\xd0\xb8 " + std::string(30, 'L');  // 36 characters
    const std::string end = std::string(35, 'E') + ".HLA";
    scratch_folder d;
    for (const char* middle : {"_1_", "_2_", "_3_"}) d.file(start + middle + end);  // 78 characters
    file_list list = load_file_list(d.pattern().c_str());
    ASSERT_EQ(list.count(), 3);
    std::set<std::string> forms;
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.shown(i).size(), widest_list_name);
        forms.insert(list.shown(i));
    }
    EXPECT_EQ(forms.size(), 3u);
}

// A typed key's bytes, and the names that begin with them.
TEST(FileList, FindingANameByTheBytesOfTypedKeys) {
    const struct {
        int key;
        std::string bytes;
    } keys[] = {
        {'g', "g"},   {130, "\xc3\xa9"}, {unicode_key(0x418), "\xd0\x98"}, {unicode_key(0x6F22), "\xe6\xbc\xa2"},
        {key_f2, ""}, {key_enter, ""},
    };
    for (const auto& k : keys) EXPECT_EQ(typed_name_bytes(k.key), k.bytes) << k.key;

    scratch_folder d;
    for (const char* n : {"gp2.HLA", "GP3.HLA", "\xc3\xa9t\xc3\xa9.HLA", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd.HLA",
                          "\xd0\x98\xd0\xb3.HLA", "\xe6\xbc\xa2.HLA"})
        d.file(n);
    file_list list = load_file_list(d.pattern().c_str());
    ASSERT_EQ(list.count(), 6);
    // clang-format off
    const struct {
        std::string prefix;
        int32_t first, end;
    } finds[] = {
        {"G", 0, 2},  {"gp3", 1, 2},  {"\xc3\xa9", 2, 3}, {"\xd0\x98", 3, 5},
        {"\xd0\x98\xd0\xb3", 4, 5}, {"\xe6\xbc\xa2", 5, 6}, {"\xe6\xbc\xa3", 6, 6},
    };
    // clang-format on
    for (const auto& f : finds) {
        const file_list::range r = list.beginning_with(f.prefix);
        EXPECT_EQ(r.first, f.first) << f.prefix;
        EXPECT_EQ(r.end, f.end) << f.prefix;
    }
}
