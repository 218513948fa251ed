#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "driver/locale_text.h"
#include "driver/outcomes.h"
#include "driver/settings_file.h"
#include "support/test_files.h"

TEST(OutcomeLine, SaysWhatBecameOfEachFile) {
    // clang-format off
    const struct {
        run_outcome outcome;
        std::string line;
        bool failed;
    } cases[] = {
        {{step_kind::sheet, step_result::done("LAPS/GP2MON.HTA")}, "Pitcard written: LAPS/GP2MON.HTA", false},
        {{step_kind::sheet, step_result::from_errno("LAPS/GP2MON.HTA", ENOENT)},
         "Pitcard not written: LAPS/GP2MON.HTA: No such file or directory", true},
        // A Pitcard written says what became of its setup: nothing when it
        // was read, and why its SETUP section holds the notice otherwise (a
        // setup named and not read counts as a failure).
        {{step_kind::sheet, step_result::done("LAPS/GP2MON.HTA"), step_result::done("SETUPS/MON.CSA")},
         "Pitcard written: LAPS/GP2MON.HTA", false},
        {{step_kind::sheet, step_result::done("GP2BRA1_18_532.HTA"), step_result::absent("", "no setup file named")},
         "Pitcard written: GP2BRA1_18_532.HTA (no setup given)", false},
        {{step_kind::sheet, step_result::done("GP2BRA1_18_532.HTA"), step_result::from_errno("GP2BRA.CSA", ENOENT)},
         "Pitcard written: GP2BRA1_18_532.HTA (setup GP2BRA.CSA: No such file or directory)", true},
        {{step_kind::sheet, step_result::done("\xc3\xa9.HTA"), step_result::failed("\xc3\xa9\x1b.CSA", "too short")},
         "Pitcard written: \xc3\xa9.HTA (setup \xc3\xa9?.CSA: too short)", true},
        // An answer that asked for no Pitcard.
        {{step_kind::sheet, step_result::declined("GP2BRA1_18_532.HLA")},
         "No Pitcard made for GP2BRA1_18_532.HLA (the answer was not Y)", false},
        {{step_kind::sheet, step_result::declined("")}, "No Pitcard made (the answer was not Y)", false},
        {{step_kind::archive, step_result::done("GP2MON.ZIP", "GP2MON.HLA, GP2MON.HTA")},
         "ZIP written: GP2MON.ZIP (GP2MON.HLA, GP2MON.HTA)", false},
        {{step_kind::archive, step_result::failed("GP2MON.ZIP", "the Pitcard was not written")},
         "ZIP not written: GP2MON.ZIP: the Pitcard was not written", true},
        {{step_kind::settings_save, step_result::done("/home/me/pitcard.CFG")},
         "Settings saved: /home/me/pitcard.CFG", false},
        {{step_kind::settings_save, step_result::from_errno("/opt/pitcard.CFG", EACCES)},
         "Settings not saved: /opt/pitcard.CFG: Permission denied", true},
        {{step_kind::settings_save, step_result::kept_read_only("/opt/pitcard.CFG")},
         "Settings left as they were: /opt/pitcard.CFG (read-only)", false},
        // Reading the settings is told when a file there could not be read,
        // and when another file than the user's own was read; the kind
        // decides, whatever the words (a reason that reads like the first
        // run's is still a failure).
        {{step_kind::settings_read, step_result::done("/opt/pitcard.CFG")}, "", false},
        {{step_kind::settings_read, step_result::absent("/opt/pitcard.CFG", no_settings_reason)}, "", false},
        {{step_kind::settings_read, step_result::failed("/opt/pitcard.CFG", no_settings_reason)},
         "Settings not read: /opt/pitcard.CFG: no settings file", true},
        {{step_kind::settings_read, step_result::from_errno("/opt/pitcard.CFG", EACCES)},
         "Settings not read: /opt/pitcard.CFG: Permission denied", true},
        {{step_kind::settings_read, step_result::done("/usr/bin/pitcard.CFG", starting_values_detail)},
         "Settings read: /usr/bin/pitcard.CFG (starting values)", false},
        {{step_kind::settings_read, step_result::failed("/srv/pitcard.CFG", "belongs to another user")},
         "Settings not read: /srv/pitcard.CFG: belongs to another user", true},
        {{step_kind::settings_save, step_result::done("/opt/pitcard.CFG", "read-only")},
         "Settings saved: /opt/pitcard.CFG (read-only)", false},
        // Every path, reason and detail is the system's own string, shown as
        // it stands: a name beyond code page 437, and a system's reason in
        // UTF-8 (never taken for code page 437).
        {{step_kind::sheet, step_result::done("\xc3\xa9t\xc3\xa9/\xd0\x9a.HTA")}, "Pitcard written: \xc3\xa9t\xc3\xa9/\xd0\x9a.HTA", false},
        {{step_kind::archive, step_result::failed("\xc3\xa9.ZIP", "hotlap \xc3\xa9.HLA: No such file or directory")},
         "ZIP not written: \xc3\xa9.ZIP: hotlap \xc3\xa9.HLA: No such file or directory", true},
        {{step_kind::sheet, step_result::failed("LAP.HTA", "Le p\xc3\xa9riph\xc3\xa9rique n'est pas pr\xc3\xaat.")},
         "Pitcard not written: LAP.HTA: Le p\xc3\xa9riph\xc3\xa9rique n'est pas pr\xc3\xaat.", true},
        {{step_kind::archive, step_result::done("\xc5\x81.ZIP", "\xc5\x81.HLA, \xc5\x81.HTA")},
         "ZIP written: \xc5\x81.ZIP (\xc5\x81.HLA, \xc5\x81.HTA)", false},
        {{step_kind::settings_save, step_result::done("/home/\xc3\xa9/p.CFG")},
         "Settings saved: /home/\xc3\xa9/p.CFG", false},
        // No name acts on the terminal.
        {{step_kind::sheet, step_result::done("LAP\r\n\x1b[2J.HTA")}, "Pitcard written: LAP???[2J.HTA", false},
        {{step_kind::archive, step_result::done("A.ZIP", "A\x07.HLA, A\x7f.HTA")}, "ZIP written: A.ZIP (A?.HLA, A?.HTA)",
         false},
        // Nor do C1 controls (U+0080 to U+009F), which a terminal in an 8-bit
        // locale obeys: in the disk's own paths and reasons they come as
        // UTF-8, or as bare bytes that are no UTF-8. U+00A0 is the first
        // character past them; code page 437's upper half is all letters.
        {{step_kind::settings_save, step_result::done("/home/\xc2\x9b" "2J/\xc2\x85\xc2\x80\xc2\x9f\xc2\xa0.CFG")},
         "Settings saved: /home/?2J/???\xc2\xa0.CFG", false},
        {{step_kind::settings_read, step_result::failed("/home/\x9b" "2J/p.CFG", "\xc2\x9d" "0;x")},
         "Settings not read: /home/?2J/p.CFG: ?0;x", true},
        {{step_kind::settings_save, step_result::done("/home/\xff\x7f/p.CFG")}, "Settings saved: /home/\xff?/p.CFG",
         false},
        {{step_kind::sheet, step_result::done("\x9b\x80\x9f.HTA")}, "Pitcard written: ???.HTA", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(outcome_line(c.outcome, platform::user_conventions::posix), c.line);
        EXPECT_EQ(outcome_failed(c.outcome), c.failed);
        EXPECT_EQ(exit_status({c.outcome}), c.failed ? 1 : 0);
    }
}

TEST(OutcomeLine, WindowsPathsAsWindowsShowsThem) {
    const struct {
        run_outcome outcome;
        std::string line;
    } cases[] = {
        // The Pitcard's path, typed with either separator, kept with '/'.
        {{step_kind::sheet, step_result::done("LAPS/GP2MON.HTA")}, "Pitcard written: LAPS\\GP2MON.HTA"},
        {{step_kind::sheet, step_result::done("C:LAP.HTA")}, "Pitcard written: C:LAP.HTA"},
        {{step_kind::sheet, step_result::done("LAP.HTA"), step_result::from_errno("SETUPS/MON.CSA", ENOENT)},
         "Pitcard written: LAP.HTA (setup SETUPS\\MON.CSA: No such file or directory)"},
        {{step_kind::sheet, step_result::declined("LAPS/GP2MON.HLA")},
         "No Pitcard made for LAPS\\GP2MON.HLA (the answer was not Y)"},
        {{step_kind::settings_save, step_result::done("C:/Users/p/AppData/Roaming/pitcard/pitcard.CFG")},
         "Settings saved: C:\\Users\\p\\AppData\\Roaming\\pitcard\\pitcard.CFG"},
        {{step_kind::settings_save, step_result::failed("//server/games/pitcard.CFG", "access denied")},
         "Settings not saved: \\\\server\\games\\pitcard.CFG: access denied"},
        {{step_kind::sheet, step_result::done("//?/C:/LAPS/GP2MON.HTA")},
         "Pitcard written: \\\\?\\C:\\LAPS\\GP2MON.HTA"},
        {{step_kind::archive, step_result::done("GP2MON.ZIP", "GP2MON.HLA, GP2MON.HTA")},
         "ZIP written: GP2MON.ZIP (GP2MON.HLA, GP2MON.HTA)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome_line(c.outcome, platform::user_conventions::windows), c.line);
        // POSIX keeps the path as it is.
        EXPECT_EQ(outcome_line(c.outcome, platform::user_conventions::posix).find('\\'), std::string::npos);
    }
}

TEST(PrintOutcomes, DoneOnStandardOutputFailuresOnErrorsOneLineEach) {
    test_files::scratch_folder dir{"pitcard-outcomes"};
    const run_report report = {
        {step_kind::settings_read, step_result::absent("p.CFG", no_settings_reason)},
        {step_kind::sheet, step_result::done("A.HTA")},
        {step_kind::archive, step_result::from_errno("A.ZIP", ENOSPC)},
        {step_kind::sheet, step_result::done("B.HTA"), step_result::from_errno("B.CSA", ENOENT)},
        {step_kind::sheet, step_result::declined("C.HLA")},
        {step_kind::settings_save, step_result::done("p.CFG")},
    };
    EXPECT_EQ(exit_status(report), 1);
    EXPECT_EQ(exit_status({}), 0);  // nothing asked, nothing failed
    // Binary: the lines themselves, without a system's own line ends.
    std::FILE* out = std::fopen(dir.at("out").c_str(), "wb");
    std::FILE* err = std::fopen(dir.at("err").c_str(), "wb");
    ASSERT_TRUE(out && err);
    print_outcomes(report, out, err);
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(test_files::read_file(dir.at("out")),
              "Pitcard written: A.HTA\nNo Pitcard made for C.HLA (the answer was not Y)\nSettings saved: p.CFG\n");
    EXPECT_EQ(test_files::read_file(dir.at("err")),
              "ZIP not written: A.ZIP: No space left on device\n"
              "Pitcard written: B.HTA (setup B.CSA: No such file or directory)\n");
}

TEST(LocaleEncoding, LinesLeaveInTheLocalesEncoding) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    const std::string text = "Pitcard written: GP2\xc3\x84rger\xe2\x82\xac.HTA";
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale here";
    EXPECT_EQ(to_locale_encoding(text), text);
    EXPECT_EQ(to_locale_encoding("A\xff"
                                 "B\xc3"),
              "A?B?");  // not UTF-8: one '?' a byte
    std::setlocale(LC_CTYPE, before.c_str());
}
