#include <gtest/gtest.h>

#include <string>

#include "dos/name_rules.h"

TEST(SettledFileName, QuotesGoAndWhereTheSystemDropsThemTrailingBlanksAndDots) {
    const struct {
        const char* text;
        const char* taken;    // where a name is taken as typed
        const char* trimmed;  // where the system drops trailing blanks and dots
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
        {" \"A.HLA\"", " \"A.HLA\"", " \"A.HLA\""},   // the first character is a blank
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
        EXPECT_EQ(settled_file_name(c.text), platform::names_lose_trailing_dots_and_spaces ? c.trimmed : c.taken);
    }
}

TEST(LapNameRefusal, ControlsPatternsAndFileNamesTooShortForAPitcard) {
    const std::string ok, pattern = "the hotlap's name is a pattern, not one file",
                          short_name = "the hotlap's file name is too short to name a Pitcard beside it",
                          control = "the hotlap's name holds a control character";
    const struct {
        const char* hotlap;
        std::string without_drives, with_drives;
    } cases[] = {
        {"GP2MON.HLA", ok, ok},
        {"LAPS/GP2MON1_23_456.HLD", ok, ok},
        {"AB", ok, ok},
        {"d/ab", ok, ok},
        {"", "no hotlap was named", "no hotlap was named"},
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
        {"LAP\x1b]0;x\x07.HLA", control, control},
        {"LAPS\x7f/GP2MON.HLA", control, control},
        {"LAP\x01", control, control},
        {"\x1f*", control, control},
        {"GP2\x80\x9f\xff.HLA", ok, ok},  // letters in code page 437
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hotlap);
        EXPECT_EQ(lap_name_refusal(c.hotlap, false), c.without_drives);
        EXPECT_EQ(lap_name_refusal(c.hotlap, true), c.with_drives);
    }
}
