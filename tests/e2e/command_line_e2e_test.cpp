// The real program's command line: --help and --version, the words it
// refuses before the terminal is touched, the lines after a run that say
// what became of each file with the exit status, and --sheet, which makes
// Pitcards without the form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pitcard_e2e.h"
#include "support/test_files.h"
#include "support/test_files_posix.h"

namespace {

struct CommandLineE2E : ::testing::Test {
    pitcard_session s;
    void SetUp() override { ASSERT_TRUE(s.ready()); }

    // The program without a terminal: nothing on standard input.
    plain_run run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        pty_options o;
        o.program = s.program();
        o.args = args;
        o.env = env;
        o.cwd = s.dir().path();
        return run_without_terminal(o);
    }

    // A file in the session's folder, its folders made as needed.
    bool put(const std::string& name, const std::string& bytes) const {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(s.dir().file(name)).parent_path(), ec);
        return write_file(s.dir().file(name), bytes);
    }

    // The names and contents of the session's folder.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(s.dir().path()))
            if (e.is_regular_file()) out[e.path().string()] = read_file(e.path().string());
        return out;
    }

    // A settings file as the form leaves it: driver, options, a setup name.
    std::string stored_settings() const {
        return record_image({
            {"hotlap_file", "OLD.HLB"},
            {"setup_file", "SETUPS/MON.CSA"},
            {"circuit", 12},
            {"lap_time", "9:99.999"},
            {"performance", 9},  // outside its table: the form brings it back to "Unknown"
            {"control", 1},      // Keyboard: the steering helps go on
            {"steering_help", 2},
            {"opposite_lock_help", 2},
            {"throttle_help", 2},
            {"driver", "Old Driver"},
            {"email", "old@example.org"},
            {"url", "example.org/laps"},
            {"comment", "Dry, new tyres"},
        });
    }
};

// The lines a terminal shows from row `from` on, blanks cut, until an empty row.
std::vector<std::string> lines_from(const pty_terminal& t, int from) {
    std::vector<std::string> out;
    for (int row = from; row <= t.rows(); ++row) {
        std::string line = t.text(1, row);
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) break;
        out.push_back(line);
    }
    return out;
}

}  // namespace

TEST_F(CommandLineE2E, HelpAndVersionNeedNoTerminal) {
    const plain_run help = run({"--help"});
    EXPECT_EQ(help.exit_code(), 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: pitcard [HOTLAP [SETUP]]\n", 0), 0u) << help.out;
    for (const char* part : {"--sheet [--zip] HOTLAP... [SETUP]", "F1", "F2", "beside the hotlap", "pitcard.CFG",
                             "pitcard --sheet LAPS/*.HL?"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;

    const plain_run version = run({"--version"});
    EXPECT_EQ(version.exit_code(), 0);
    EXPECT_EQ(version.out, "pitcard 1.00\n");
    EXPECT_EQ(version.err, "");

    // On a terminal too, the terminal is not taken over.
    pty_terminal& t = s.start({"--help"});
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 0);
    EXPECT_EQ(t.output().find('\x1b'), std::string::npos);
    EXPECT_EQ(t.output().rfind("usage: pitcard [HOTLAP [SETUP]]\r\n", 0), 0u) << t.output();
    EXPECT_FALSE(file_exists(s.settings_file()));
}

TEST_F(CommandLineE2E, RefusedWordsLeaveTheTerminalAndTheFilesAlone) {
    ASSERT_TRUE(write_file(s.settings_file(), stored_settings()));
    ASSERT_TRUE(put("GP2MON.HLA", "lap"));
    const struct {
        std::vector<std::string> args;
        std::string line;  // what standard error starts with
        bool usage;        // the synopsis follows
    } cases[] = {
        {{"-x"}, "pitcard: unknown option -x ", false},
        {{"LAP\x1b[2J.HLA"}, "pitcard: the hotlap name holds a control character (U+001B)", false},
        {{"--sheet", "GP2MON.HLA", "SETUP\t.CSA"}, "pitcard: the setup name holds a control character (U+0009)", false},
        {{"GP2MON.HLA", "--sheet=1"}, "pitcard: unknown option --sheet=1 ", false},
        {{"--zip", "GP2MON.HLA"}, "pitcard: --zip goes with --sheet", true},
        {{"--sheet", "LAPS/*.HL?"},
         "pitcard: the hotlap name LAPS/*.HL? is a pattern that no file matched; unquoted, the shell hands --sheet "
         "every file it matches: pitcard --sheet LAPS/*.HL?\n",
         false},
        {{"--sheet"}, "pitcard: --sheet needs the hotlap's name\nusage: pitcard", true},
        {{"--sheet", "A.HLA", "B.CSA", "C.CSA"}, "pitcard: --sheet takes hotlaps (.HL?) and at most one setup", true},
    };
    const auto before = files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const plain_run r = run(c.args);
        EXPECT_EQ(r.exit_code(), 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        // One line; after a usage error the synopsis's three lines follow.
        const size_t first_end = r.err.find('\n');
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.usage ? 4 : 1) << r.err;
        if (c.usage) {
            EXPECT_EQ(r.err.compare(first_end + 1, 31, "usage: pitcard [HOTLAP [SETUP]]"), 0) << r.err;
        }

        pty_terminal& t = s.start(c.args);
        ASSERT_TRUE(t.wait_exit());
        EXPECT_EQ(t.exit_code(), 2);
        EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "the terminal was taken over";
        termios modes{};
        ASSERT_TRUE(t.modes(modes));
        EXPECT_TRUE(modes.c_lflag & ICANON);
        EXPECT_EQ(files(), before);
    }
}

TEST_F(CommandLineE2E, DoubleDashEndsTheOptionsAndADashedFileIsAName) {
    ASSERT_TRUE(put("-LAP1_23_456.HLA", "lap"));
    const struct {
        std::vector<std::string> args;
        std::string hotlap;
    } cases[] = {{{"--", "--help"}, "--help"}, {{"-LAP1_23_456.HLA"}, "-LAP1_23_456.HLA"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hotlap);
        pty_terminal& t = s.start(c.args);
        ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
        EXPECT_EQ(t.text(25, 4, int(c.hotlap.size()) + 1), c.hotlap + " ") << t.dump();
        ASSERT_TRUE(finish_run(t)) << t.dump();
    }
}

TEST_F(CommandLineE2E, AfterTheClosingMessageOneLinePerOutcomeAndTheStatus) {
    ASSERT_TRUE(put("LAPS/GP2MON1_23_456.HLA", "lap"));
    ASSERT_TRUE(put("GP2MON.HLA", "lap"));
    ASSERT_TRUE(put("MON.CSA", std::string(84, '\x07')));
    const std::string saved = "Settings saved: " + s.settings_file();
    // clang-format off
    const struct {
        const char* what;
        std::vector<std::string> names;    // hotlap, setup
        std::vector<std::string> answers;  // sheet, ZIP, another hotlap
        std::vector<std::string> lines;
        int status;
    } cases[] = {
        {"nothing asked",
         {"LAPS/GP2MON1_23_456.HLA"},
         {"n", "n"},
         {"No Pitcard made for LAPS/GP2MON1_23_456.HLA (the answer was not Y)", saved},
         0},
        {"Pitcard and ZIP",
         {"LAPS/GP2MON1_23_456.HLA"},
         {"y", "y", "n"},
         {"Pitcard written: LAPS/GP2MON1_23_456.HTA (no setup given)",
          "ZIP written: GP2MON1_23_456.ZIP (GP2MON1_23_456.HLA, GP2MON1_23_456.HTA)", saved},
         0},
        {"a setup read", {"LAPS/GP2MON1_23_456.HLA", "MON.CSA"}, {"y", "n", "n"},
         {"Pitcard written: LAPS/GP2MON1_23_456.HTA", saved}, 0},
        {"a setup not there",
         {"GP2MON.HLA", "NO.CSA"},
         {"y", "n", "n"},
         {"Pitcard written: GP2MON.HTA (setup NO.CSA: No such file or directory)", saved},
         1},
        {"no such folder",
         {"NO/GP.HLA"},
         {"y", "n", "n"},
         {"Pitcard not written: NO/GP.HTA: hotlap NO/GP.HLA: No such file or directory", saved},
         1},
        {"no Pitcard for a hotlap that is not there",
         {"G\xc3\x84.HLA"},
         {"y", "n", "n"},
         {"Pitcard not written: G\xc3\x84.HTA: hotlap G\xc3\x84.HLA: No such file or directory", saved},
         1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pty_terminal& t = s.start(c.names);
        ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
        const std::string_view next[] = {c.answers.size() == 3 ? zip_prompt : another_prompt, another_prompt};
        for (size_t i = 0; i + 1 < c.answers.size(); ++i)
            ASSERT_TRUE(answer_prompt(t, c.answers[i], next[i])) << t.dump();
        t.send(c.answers.back());
        ASSERT_TRUE(t.wait_exit()) << t.dump();
        EXPECT_EQ(t.exit_code(), c.status) << t.dump();

        // The screen flow is as it was: the closing message at the top left,
        // an empty line, then the lines, and the shell after them.
        EXPECT_EQ(t.text(1, 1, int(closing_text.size())), closing_text) << t.dump();
        EXPECT_EQ(t.text(1, 2), std::string(80, ' '));
        const std::vector<std::string> lines = lines_from(t, 3);
        ASSERT_EQ(lines.size(), c.lines.size()) << t.dump();
        EXPECT_EQ(lines, c.lines) << t.dump();
        EXPECT_EQ(t.cursor_row(), 3 + int(lines.size()));
        EXPECT_FALSE(t.altscreen());
    }
}

TEST_F(CommandLineE2E, AReadOnlySettingsFileKeptIsNoFailure) {
    ASSERT_TRUE(write_file(s.settings_file(), stored_settings()));
    ASSERT_EQ(test_files::set_mode(s.settings_file(), 0444), 0);
    pty_terminal& t = s.start({"LAP.HLA"});
    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    ASSERT_TRUE(finish_run(t)) << t.dump();  // status 0
    const std::string kept = "Settings left as they were: " + s.settings_file() + " (read-only)";
    EXPECT_EQ(lines_from(t, 3), (std::vector<std::string>{"No Pitcard made for LAP.HLA (the answer was not Y)", kept}))
        << t.dump();
    EXPECT_EQ(read_file(s.settings_file()), stored_settings());
}

TEST_F(CommandLineE2E, SheetWithoutTheFormTakesTheSavedFormAndLeavesItAsItWas) {
    const std::string stored = stored_settings();
    ASSERT_TRUE(write_file(s.settings_file(), stored));
    ASSERT_TRUE(put("LAPS/GP2MON1_23_456.HLD", "lap"));
    ASSERT_TRUE(put("SETUPS/MON.CSA", std::string(84, '\x07')));

    const plain_run r = run({"--sheet", "--zip", "LAPS/GP2MON1_23_456.HLD"});
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.out, "Pitcard written: LAPS/GP2MON1_23_456.HTD\n"
                     "ZIP written: GP2MON1_23_456.ZIP (GP2MON1_23_456.HLD, GP2MON1_23_456.HTD)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(s.settings_file()), stored);  // never saved
    const std::string sheet = read_file(s.dir().file("LAPS/GP2MON1_23_456.HTD"));
    // The circuit and lap time from the name, the rest as the form had it.
    for (const char* line :
         {"Circuit: Monaco\r\n", "Laptime: 1:23.456\r\n", "Performance Data: Unknown\r\n", "Control: Keyboard\r\n",
          "Steering Help: On\r\n", "Throttle Help: Off\r\n", "Driver: Old Driver\r\n", "Dry, new tyres\r\n"})
        EXPECT_NE(sheet.find(line), std::string::npos) << line << sheet;
    EXPECT_TRUE(file_exists(s.dir().file("GP2MON1_23_456.ZIP")));

    // A failure: its line on standard error, status 1.
    const plain_run missing = run({"--sheet", "NOLAPS/GP2MON.HLA", "MINE.CSA"});
    EXPECT_EQ(missing.exit_code(), 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "Pitcard not written: NOLAPS/GP2MON.HTA: hotlap NOLAPS/GP2MON.HLA: No such file or directory\n");
    // A setup that cannot be read: the Pitcard stands with the notice in its
    // SETUP section, and its line, a failure's, says why.
    const plain_run no_setup = run({"--sheet", "LAPS/GP2MON1_23_456.HLD", "NOSUCH.CSA"});
    EXPECT_EQ(no_setup.exit_code(), 1);
    EXPECT_EQ(no_setup.out, "");
    EXPECT_EQ(no_setup.err, "Pitcard written: LAPS/GP2MON1_23_456.HTD (setup NOSUCH.CSA: No such file or directory)\n");
    EXPECT_EQ(read_file(s.settings_file()), stored);

    // The lines leave in the locale's encoding: one that writes ASCII only
    // shows what it cannot write as '?'.
    ASSERT_TRUE(put("LAPS/GP2\xc3\x84RGER.HLA", "lap"));
    const plain_run utf8 = run({"--sheet", "LAPS/GP2\xc3\x84RGER.HLA"});
    EXPECT_EQ(utf8.out, "Pitcard written: LAPS/GP2\xc3\x84RGER.HTA\n");
    const plain_run ascii = run({"--sheet", "LAPS/GP2\xc3\x84RGER.HLA"}, {"LC_ALL=C"});
    EXPECT_EQ(ascii.exit_code(), 0);
    EXPECT_EQ(ascii.out, "Pitcard written: LAPS/GP2?RGER.HTA\n");
    EXPECT_TRUE(file_exists(s.dir().file("LAPS/GP2\xc3\x84RGER.HTA")));  // the name on disk is still UTF-8
}

TEST_F(CommandLineE2E, SheetWithoutTheFormIsTheFormsPitcardByteForByte) {
    const std::string stored = stored_settings();
    const std::string hotlap = "LAPS/GP2MON0_59_512.HLD";
    const std::string sheet_path = s.dir().file("LAPS/GP2MON0_59_512.HTD");
    ASSERT_TRUE(put(hotlap, "lap"));
    ASSERT_TRUE(put("SETUPS/MON.CSA", std::string(84, '\x07')));

    // The form, every field accepted as offered.
    ASSERT_TRUE(write_file(s.settings_file(), stored));
    pty_terminal& t = s.start({hotlap});
    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "y", zip_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "n", another_prompt)) << t.dump();
    t.send("n");
    ASSERT_TRUE(t.wait_exit());
    ASSERT_EQ(t.exit_code(), 0) << t.dump();
    const std::string by_form = read_file(sheet_path);
    ASSERT_NE(by_form.find("Control: Keyboard"), std::string::npos) << by_form;
    ASSERT_EQ(std::remove(sheet_path.c_str()), 0);

    // The same stored form and name without it.
    ASSERT_TRUE(write_file(s.settings_file(), stored));
    const plain_run r = run({"--sheet", hotlap});
    ASSERT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(read_file(sheet_path), by_form);
}

// Under a file-size limit the write that meets it fails and the run says
// so: the program is not killed, the old Pitcard or archive stays, and no
// temporary file is left beside it.
TEST_F(CommandLineE2E, SheetUnderAFileSizeLimitReportsTheWriteThatFailed) {
    ASSERT_TRUE(write_file(s.settings_file(), stored_settings()));
    // Bytes that do not compress, so the archive is larger than the hotlap.
    std::string lap(12000, '\0');
    uint32_t x = 12345;
    for (char& c : lap) c = char((x = x * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(put("LAPS/GP2MON1_23_456.HLD", lap));
    ASSERT_TRUE(put("SETUPS/MON.CSA", std::string(84, '\x07')));
    const std::string sheet = "LAPS/GP2MON1_23_456.HTD", archive = "GP2MON1_23_456.ZIP";

    struct row {
        const char* what;
        rlim_t limit;
        const char* failed;  // the start of the line on standard error
        bool sheet_written;
    };
    const row rows[] = {
        {"the Pitcard is larger than the limit", 1000, "Pitcard not written: LAPS/GP2MON1_23_456.HTD: File too large",
         false},
        {"the archive is larger than the limit", 8000, "ZIP not written: GP2MON1_23_456.ZIP: ", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(put(sheet, "old Pitcard"));
        ASSERT_TRUE(put(archive, "old archive"));
        const auto before = files();

        pty_options o;
        o.program = s.program();
        o.args = {"--sheet", "--zip", "LAPS/GP2MON1_23_456.HLD"};
        o.cwd = s.dir().path();
        o.limits = {{RLIMIT_FSIZE, r.limit}};
        const plain_run run = run_without_terminal(o);
        EXPECT_EQ(run.exit_code(), 1) << "wait status " << run.status << ": " << run.err;
        EXPECT_EQ(run.err.rfind(r.failed, 0), 0u) << run.err;

        auto after = files();
        const std::string sheet_now = after[s.dir().file(sheet)];
        if (r.sheet_written) {
            EXPECT_EQ(run.out, "Pitcard written: " + sheet + "\n");
            EXPECT_NE(sheet_now.find("Laptime: 1:23.456"), std::string::npos);
            after[s.dir().file(sheet)] = "old Pitcard";
        }
        EXPECT_EQ(after, before);  // nothing else changed, nothing added
    }
}

// The outcome lines are what a script reads from --sheet: when standard
// output cannot take them, the run says so by its status.
TEST_F(CommandLineE2E, SheetWhoseLinesCannotBeWrittenFails) {
    ASSERT_TRUE(put("LAPS/GP2MON1_23_456.HLD", "lap"));
    pty_options o;
    o.program = "/bin/sh";
    o.args = {"-c", "exec \"$0\" --sheet LAPS/GP2MON1_23_456.HLD >/dev/full", s.program()};
    o.cwd = s.dir().path();
    const plain_run full = run_without_terminal(o);
    EXPECT_EQ(full.exit_code(), 1) << full.err;
    EXPECT_NE(read_file(s.dir().file("LAPS/GP2MON1_23_456.HTD")).find("Laptime: 1:23.456"), std::string::npos);

    o.args = {"-c", "exec \"$0\" --sheet LAPS/GP2MON1_23_456.HLD >/dev/null", s.program()};
    EXPECT_EQ(run_without_terminal(o).exit_code(), 0);
}

// The README's first command on a fresh copy of examples/: the form
// starts on the example lap, and every field accepted as offered with yes
// to the Pitcard and the ZIP gives a Pitcard with the setup decoded.
TEST_F(CommandLineE2E, TheReadmesFirstCommandWorksOnTheExampleLap) {
    const std::string examples = std::string(PITCARD_TEST_DATA) + "/../../examples/";
    for (const char* name : {"GP2BRA1_18_532.HLA", "GP2BRA.CSA"}) {
        const std::string bytes = read_file(examples + name);
        ASSERT_FALSE(bytes.empty()) << examples + name;
        ASSERT_TRUE(put(std::string("examples/") + name, bytes));
    }
    pty_terminal& t = s.start({"examples/GP2BRA1_18_532.HLA", "examples/GP2BRA.CSA"});
    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    EXPECT_EQ(t.text(25, 4, 28), "examples/GP2BRA1_18_532.HLA ") << t.dump();
    EXPECT_EQ(t.text(25, 7, 7), "Brazil ") << t.dump();
    EXPECT_EQ(t.text(25, 8, 9), "1:18.532 ") << t.dump();
    ASSERT_TRUE(answer_prompt(t, "y", zip_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "y", another_prompt)) << t.dump();
    t.send("n");
    ASSERT_TRUE(t.wait_exit()) << t.dump();
    EXPECT_EQ(t.exit_code(), 0) << t.dump();
    EXPECT_EQ(lines_from(t, 3),
              (std::vector<std::string>{"Pitcard written: examples/GP2BRA1_18_532.HTA",
                                        "ZIP written: GP2BRA1_18_532.ZIP (GP2BRA1_18_532.HLA, GP2BRA1_18_532.HTA)",
                                        "Settings saved: " + s.settings_file()}))
        << t.dump();
    const std::string sheet = read_file(s.dir().file("examples/GP2BRA1_18_532.HTA"));
    for (const char* line : {"Circuit: Brazil\r\n", "Laptime: 1:18.532\r\n", "Wings:  14F/12R"})
        EXPECT_NE(sheet.find(line), std::string::npos) << line << "\n" << sheet;
    EXPECT_EQ(sheet.find("Setup Details not Available"), std::string::npos) << sheet;
    EXPECT_TRUE(file_exists(s.dir().file("GP2BRA1_18_532.ZIP")));
}
