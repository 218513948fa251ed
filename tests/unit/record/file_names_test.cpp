#include <gtest/gtest.h>

#include <cstring>

#include "record/file_names.h"

TEST(SetExtension, ForcesTheExtensionAndNormalisesSeparators) {
    const struct {
        const char* path;
        const char* required;
        const char* new_ext;
        const char* result;  // path afterwards
        bool returns_path;
    } cases[] = {
        {"a/b/name.txt", nullptr, ".CFG", "a/b/name.CFG", true},
        {"a\\b\\name.txt", nullptr, ".CFG", "a/b/name.CFG", true},
        {"NAME", nullptr, ".CFG", "NAME.CFG", true},
        {"D:\\TOOLS.V1\\SHEET", nullptr, ".CFG", "D:/TOOLS.V1/SHEET.CFG", true},
        {"NAME.HTML", nullptr, ".ZIP", "NAME.ZIP", true},
        {"NAME.TXT", nullptr, "..CFG", "NAME.CFG", true},
        {"NAME.TXT", nullptr, "Z", "NAME.Z", true},
        {"NAME.", nullptr, "CFG", "NAME.CFG", true},
        {"NAME.HLA", "HLB", ".CFG", "NAME.HLA", false},
        {"NAME.HLA", "hla", ".CFG", "NAME.HLA", false},
        {"NAME.HLA", "HLA", ".HTA", "NAME.HTA", true},
        {"NAME", "HLA", ".CFG", "NAME.", false},
    };
    for (const auto& c : cases) {
        char buf[64];
        std::strcpy(buf, c.path);
        char* r = set_extension(buf, sizeof buf, c.required, c.new_ext);
        EXPECT_STREQ(buf, c.result) << c.path;
        EXPECT_EQ(r == buf, c.returns_path) << c.path;
    }
}

TEST(SetExtension, NeverWritesPastTheBuffer) {
    char buf[8] = "ABCDEFG";  // full: no room for a dot
    EXPECT_EQ(set_extension(buf, sizeof buf, nullptr, ".ZIP"), nullptr);
    EXPECT_STREQ(buf, "ABCDEFG");
    char buf2[10] = "ABCDEF";  // room for the dot and two letters only
    EXPECT_EQ(set_extension(buf2, sizeof buf2, nullptr, ".ZIP"), nullptr);
    EXPECT_EQ(buf2[9], 0);
    char unterminated[4] = {'A', 'B', 'C', 'D'};
    EXPECT_EQ(set_extension(unterminated, sizeof unterminated, nullptr, ".ZIP"), nullptr);
}

TEST(HotlapName, EightThreeNamesAsDosSplitThemLongerOnesWhole) {
    const struct {
        const char* path;
        const char* base;
        const char* ext;
    } cases[] = {
        {"C:\\GP2\\GP2MON.HLA", "GP2MON", ".HLA"},
        {"c:\\gp2\\lap1.hla", "lap1", ".hla"},  // case as given
        {"LAPFILE", "LAPFILE", ""},
        {"ABCDEFGH.HLA", "ABCDEFGH", ".HLA"},         // 8: still the DOS split
        {"LAP.HLAB", "LAP", ".HLA"},                  // an 8.3 name's extension cut to three letters
        {"ABCDEFGHI.HLA", "ABCDEFGHI", ".HLA"},       // 9: whole
        {"LAPS/GP2MON1_23_456.HLA", "GP2MON1_23_456", ".HLA"},
        {"GP2MON1_23_456.HLAB", "GP2MON1_23_456", ".HLAB"},  // a long name's extension as it stands
        {"LONGNAME.X.HLA", "LONGNAME.X", ".HLA"},
        {"  sub/dir/Mon.hla", "Mon", ".hla"},
        {"GP2\\", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const hotlap_name_parts n = hotlap_name(c.path);
        EXPECT_EQ(n.base, c.base);
        EXPECT_EQ(n.ext, c.ext);
    }
    EXPECT_EQ(hotlap_name(nullptr).base, "");
}

TEST(SettledFileName, QuotesGoAndWhereTheSystemDropsThemTrailingBlanksAndDots) {
    const struct {
        const char* text;
        const char* taken;          // where a name is taken as typed
        const char* trimmed;        // where the system drops trailing blanks and dots
    } cases[] = {
        {"GP2MON.HLA", "GP2MON.HLA", "GP2MON.HLA"},
        {"\"C:\\GP2\\My Laps\\GP2BRA1_18_532.HLA\"", "C:\\GP2\\My Laps\\GP2BRA1_18_532.HLA",
         "C:\\GP2\\My Laps\\GP2BRA1_18_532.HLA"},
        {"'/home/p/GP2 laps/x.HLA'", "/home/p/GP2 laps/x.HLA", "/home/p/GP2 laps/x.HLA"},
        {"\"\"", "", ""},
        {"''", "", ""},
        {"\"", "\"", "\""},                    // one quote is no pair
        {"\"A.HLA'", "\"A.HLA'", "\"A.HLA'"},  // not the same quote
        {"\"A\".HLA", "\"A\".HLA", "\"A\".HLA"},
        {"\"\"A.HLA\"\"", "\"A.HLA\"", "\"A.HLA\""},  // one pair only
        {" \"A.HLA\"", " \"A.HLA\"", " \"A.HLA\""},    // the first character is a blank
        // Trailing blanks and dots: kept where names hold them, dropped
        // where the system opens the file without them.
        {"LAP.HLA ", "LAP.HLA ", "LAP.HLA"},
        {"LAP.HLA. . ", "LAP.HLA. . ", "LAP.HLA"},
        {"LAP.", "LAP.", "LAP"},
        {"\"LAP.HLA \"", "LAP.HLA ", "LAP.HLA"},
        {"\"LAP.HLA\" ", "\"LAP.HLA\" ", "LAP.HLA"},  // a blank behind the closing quote
        {" LAP.HLA", " LAP.HLA", " LAP.HLA"},         // leading blanks stay
        {"...", "...", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(settled_file_name(c.text, false), c.taken);
        EXPECT_EQ(settled_file_name(c.text, true), c.trimmed);
        EXPECT_EQ(settled_file_name(c.text),
                  platform::names_lose_trailing_dots_and_spaces ? c.trimmed : c.taken);
    }
}

TEST(LapNameRefusal, PatternsAndFileNamesTooShortForAPitcard) {
    const std::string ok, pattern = "the hotlap's name is a pattern, not one file",
                          short_name = "the hotlap's file name is too short to name a Pitcard beside it";
    const struct {
        const char* hotlap;
        std::string without_drives, with_drives;
    } cases[] = {
        {"GP2MON.HLA", ok, ok},
        {"LAPS/GP2MON1_23_456.HLD", ok, ok},
        {"AB", ok, ok},
        {"d/ab", ok, ok},
        {"", short_name, short_name},
        {"A", short_name, short_name},
        {"d/x", short_name, short_name},
        {"d\\x", short_name, short_name},
        {"LAPS/", short_name, short_name},
        {"d:x", ok, short_name},  // a drive's colon ends a folder only where there are drives
        {"d:", ok, short_name},
        {"d:xy", ok, ok},
        {"*", pattern, pattern},
        {"sel/A*", pattern, pattern},
        {"GP2MON.HL?", pattern, pattern},
        {"s?b/GP2MON.HLA", ok, ok},  // a folder's name may hold one
        {"C:*", pattern, pattern},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hotlap);
        EXPECT_EQ(lap_name_refusal(c.hotlap, false), c.without_drives);
        EXPECT_EQ(lap_name_refusal(c.hotlap, true), c.with_drives);
    }
}
