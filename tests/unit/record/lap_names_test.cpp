#include <gtest/gtest.h>

#include <string>

#include "record/lap_names.h"

namespace {

const std::string eighty_one_chars =
    "Grand Prix 2 Hot Laps/Season 2026 Championship/Round 01 Brazil/GP2BRA1_18_532.HLA";

struct names_case {
    std::string hotlap;
    std::string setup;
    std::string pitcard;  // empty: none
    std::string heading;
    std::string archive;
    std::string hotlap_entry;
    std::string pitcard_entry;
    int circuit;
    std::string refusal;  // a part of the reason; empty: none
    bool drives = false;
};

// clang-format off
const names_case names_cases[] = {
    {"C:\\GP2\\GP2MON.HLA", "", "C:\\GP2\\GP2MON.HTA", "GP2MON.HLA", "GP2MON.ZIP", "GP2MON.HLA", "GP2MON.HTA", 1, "",
     true},
    {"LAPS/GP2MON.HLA", "SETUPS/MON.CSA", "LAPS/GP2MON.HTA", "GP2MON.HLA", "GP2MON.ZIP", "GP2MON.HLA", "GP2MON.HTA", 1,
     ""},
    // A lower-case extension gives lower-case letters to what is made of it;
    // upper and mixed case keep the upper-case T and ZIP.
    {"c:\\gp2\\lap1.hla", "", "c:\\gp2\\lap1.hta", "LAP1.HLA", "lap1.zip", "lap1.hla", "lap1.hta", 1, "", true},
    {"gp2mon1_25_456.hld", "", "gp2mon1_25_456.htd", "GP2MON1_25_456.HLD", "gp2mon1_25_456.zip", "gp2mon1_25_456.hld",
     "gp2mon1_25_456.htd", 4, ""},
    {"Lap.Hld", "", "Lap.HTd", "LAP.HLD", "Lap.ZIP", "Lap.Hld", "Lap.HTd", 4, ""},
    {"lap.hl1", "", "lap.ht1", "LAP.HL1", "lap.zip", "lap.hl1", "lap.ht1", 0, ""},
    // No extension: the next-to-last character all the same, case as the Part has it.
    {"LAPFILE", "", "LAPFITE", "LAPFILE", "LAPFILE.ZIP", "LAPFILE", "LAPFITE", 5, ""},
    {"lapfile", "", "lapfiTe", "LAPFILE", "lapfile.ZIP", "lapfile", "lapfiTe", 5, ""},
    // The heading and the archive name a file that is not 8.3 whole: a
    // longer base name, and at exactly 8 characters a longer extension.
    {"ABCDEFGH.HLA", "", "ABCDEFGH.HTA", "ABCDEFGH.HLA", "ABCDEFGH.ZIP", "ABCDEFGH.HLA", "ABCDEFGH.HTA", 1, ""},
    {"ABCDEFGH.HLAX", "", "ABCDEFGH.HLTX", "ABCDEFGH.HLAX", "ABCDEFGH.ZIP", "ABCDEFGH.HLAX", "ABCDEFGH.HLTX", 0, ""},
    {"lap.HLAX", "", "lap.HLTX", "LAP.HLAX", "lap.ZIP", "lap.HLAX", "lap.HLTX", 0, ""},
    {"ABCDEFGHIJ.HLA", "", "ABCDEFGHIJ.HTA", "ABCDEFGHIJ.HLA", "ABCDEFGHIJ.ZIP", "ABCDEFGHIJ.HLA", "ABCDEFGHIJ.HTA", 1, ""},
    {".HLA", "", ".HTA", ".HLA", "", ".HLA", ".HTA", 1, ""},  // no base name: no archive
    {"my.lap.hla", "", "my.lap.hta", "MY.LAP.HLA", "my.lap.zip", "my.lap.hla", "my.lap.hta", 1, ""},
    // Long and foreign names whole; the heading shows what code page 437
    // cannot as its replacement, the files keep the exact name.
    {eighty_one_chars, "", eighty_one_chars.substr(0, 79) + "TA", "GP2BRA1_18_532.HLA", "GP2BRA1_18_532.ZIP",
     "GP2BRA1_18_532.HLA", "GP2BRA1_18_532.HTA", 1, ""},
    {"\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3\xd0\xb8/GP2 \xc5\x81\xc3\xb3" "d\xc5\xba 1_18_532.HLA", "",
     "\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3\xd0\xb8/GP2 \xc5\x81\xc3\xb3" "d\xc5\xba 1_18_532.HTA", "GP2 ?\xa2" "D? 1_18_532.HLA",
     "GP2 \xc5\x81\xc3\xb3" "d\xc5\xba 1_18_532.ZIP", "GP2 \xc5\x81\xc3\xb3" "d\xc5\xba 1_18_532.HLA",
     "GP2 \xc5\x81\xc3\xb3" "d\xc5\xba 1_18_532.HTA", 1, ""},
    {"LAP\xff.HLA", "", "LAP\xff.HTA", "LAP?.HLA", "LAP\xff.ZIP", "LAP\xff.HLA", "LAP\xff.HTA", 1, ""},
    // The next-to-last character is a character, not a byte.
    {"L.\xc3\xa9\xc3\xa9", "", "L.T\xc3\xa9", "L.\x82\x82", "L.ZIP", "L.\xc3\xa9\xc3\xa9", "L.T\xc3\xa9", 0, ""},
    // Names that give no Pitcard.
    {"LAP\x01.HLA", "", "", "LAP?.HLA", "LAP\x01.ZIP", "LAP\x01.HLA", "", 1, "control character"},
    {"LAPS/*.HLA", "", "", "*.HLA", "*.ZIP", "*.HLA", "", 1, "a pattern"},
    {"LAPS/x", "", "", "X", "x.ZIP", "x", "", 0, "too short"},
    {"LAPS/\xc3\xa9", "", "", "\x82", "\xc3\xa9.ZIP", "\xc3\xa9", "", 0, "too short"},  // two bytes, one character
    {"C:x", "", "", "X", "x.ZIP", "x", "", 0, "too short", true},
    {"", "", "", "", "", "", "", 0, "no hotlap was named"},
    {"LAPS/", "", "", "", "", "", "", 0, "too short"},
    // A Pitcard that would take the hotlap's or the setup file's name.
    {"X.HTA", "", "X.HTA", "X.HTA", "X.ZIP", "X.HTA", "X.HTA", 1, "the same name as the hotlap"},
    {"LAP.HLA", "LAP.HTA", "LAP.HTA", "LAP.HLA", "LAP.ZIP", "LAP.HLA", "LAP.HTA", 1, "the same name as the setup file"},
};
// clang-format on

struct lap_case {
    const char* name;
    const char* before;  // what lap_time held
    const char* after;
};

const lap_case lap_cases[] = {
    {"D:\\GP2\\HOTLAPS\\T1_23_456.HLA", "9:99.999", "1:23.456"},
    {"LAP0_59_512.HLB", "", "0:59.512"},
    {"", "1:11.111", "1:11.111"},               // empty name: kept
    {"C:\\LAPS\\GP2", "1:11.111", "1:11.111"},  // ends with the first GP2: kept
    {"LAP.HLA", "1:11.111", ""},                // no digits: emptied
    // Only the file's own name counts: the game's folder, named GP2, and
    // the digits of other folders are no part of the time.
    {"D:\\GP2\\GP2LAP\\12.HLA", "", "1:2"},
    {"d:\\gp2\\laps\\t1_23_456.hla", "", "1:23.456"},
    {"GP2/LAPS/GP2MON1_23_456.HLD", "", "1:23.456"},
    {"C:\\GP2\\GP2MON1_23_456.HLA", "", "1:23.456"},
    {"~/GP2/LAPS/GP2MON1_23_456.HLD", "", "1:23.456"},
    {"LAPS2/LAP1_23_456.HLA", "", "1:23.456"},
    {"LAPS/", "1:11.111", "1:11.111"},      // no file name: kept
    {"LAPS\\gp2", "1:11.111", "1:11.111"},  // ends with its first GP2: kept
    // The first GP2 of the file name, in any case, is skipped; a later one's
    // digit counts.
    {"gp2mon1_20_000.hld", "", "1:20.000"},
    {"Gp2MoN1_20_000.hld", "", "1:20.000"},
    {"GP2LAP_GP2_12.HLA", "", "2:12."},
    {"LAPGP21_23_456.HLA", "", "1:23.456"},  // not only at the start
    {"gp", "", ""},                          // too short for GP2: scanned whole
    {"L7.HLA", "", "7:"},                    // one digit
    {"L123.HLA", "", "1:23."},               // three digits
    {"GP2LAP1_23_456.HLA", "", "1:23.456"},
    // Thirteen digits fill the field; further digits are dropped.
    {"L1234567890123456789.HLA", "", "1:23.4567890123"},
};

}  // namespace

TEST(LapNames, EverythingMadeOfTheNames) {
    for (const names_case& c : names_cases) {
        SCOPED_TRACE(c.hotlap);
        const lap_names n = names_of_lap(system_path(c.hotlap), system_path(c.setup), c.drives);
        EXPECT_EQ(n.pitcard.str(), c.pitcard);
        EXPECT_EQ(n.heading.str(), c.heading);
        EXPECT_EQ(n.archive.str(), c.archive);
        EXPECT_EQ(n.hotlap_entry.str(), c.hotlap_entry);
        EXPECT_EQ(n.pitcard_entry.str(), c.pitcard_entry);
        EXPECT_EQ(n.circuit, c.circuit);
        if (c.refusal.empty()) {
            EXPECT_EQ(n.refusal, "");
        } else {
            EXPECT_NE(n.refusal.find(c.refusal), std::string::npos) << n.refusal;
        }
    }
}

TEST(LapNames, CircuitFromTheLastCharacterOfTheWholeName) {
    // clang-format off
    const struct {
        const char* name;
        int circuit;
    } cases[] = {
        {"D:\\GP2\\HOTLAPS\\T1_23_456.HLA", 1}, {"LAP0_59_512.HLB", 2}, {"lap.hlp", 16}, {"LAP.HLQ", 0},
        {"LAP.HL\x84", 0},  // above 127
        {"LAP.HL@", 0},      // '@' is 64: index 0
        {"x.hld", 4},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(names_of_lap(system_path(c.name), {}).circuit, c.circuit) << c.name;
}

TEST(LapNames, LapTimeFromTheDigitsOfTheFileName) {
    for (const auto& c : lap_cases) {
        const lap_names n = names_of_lap(system_path(c.name), {});
        EXPECT_EQ(n.lap_time ? n.lap_time->str() : std::string(c.before), c.after) << c.name;
    }
}
