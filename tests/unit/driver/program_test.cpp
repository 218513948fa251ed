#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/conio.h"
#include "support/headless_backend.h"
#include "support/form_image.h"
#include "support/help_box_scope.h"
#include "widgets/key_reader.h"
#include "console/keys.h"
#include "dos/name_rules.h"
#include "record/form_record.h"
#include "driver/program.h"
#include "platform/conventions.h"
#include "driver/form_rules.h"
#include "driver/settings_file.h"
#include "support/test_files.h"

namespace {

// form_rec outlives the fixture, so it is reset on both sides: a test neither inherits an earlier
// record nor leaves its own behind. cfg() only builds a path; no settings file exists there until
// a test saves one.
struct ProgramCycle : ::testing::Test {
    headless_console con;
    test_files::scratch_folder dir{"pitcard-program"};
    void SetUp() override { form_rec = default_form(); }
    void TearDown() override { form_rec = default_form(); }
    std::string cfg() const { return dir.at("pitcard.CFG"); }
};

}  // namespace

TEST_F(ProgramCycle, MainScreenPicture) {
    program_start({}, cfg());
    EXPECT_EQ(screen_text(1, 1, 80),
              " v1.00                   Grand Prix 2 - Pitcard Creator                         ");
    EXPECT_EQ(cell_at(80, 1).attr, 112);
    // Character 177 in attribute 7 is the backdrop. The panel spans columns 3 to 76 and rows 3 to
    // 22, and its shadow is the same character in attribute 8, set two columns right and one row
    // down: column 77 and row 23 from column 5 are dark, while column 79 and column 4 of row 23
    // are not.
    EXPECT_EQ(cell_at(40, 2), (cell{177, 7}));
    EXPECT_EQ(cell_at(3, 3), (cell{218, 27}));
    EXPECT_EQ(cell_at(75, 3), (cell{196, 27}));
    EXPECT_EQ(cell_at(76, 3), (cell{191, 27}));
    EXPECT_EQ(cell_at(3, 10), (cell{179, 27}));
    EXPECT_EQ(cell_at(40, 10), (cell{' ', 23}));
    EXPECT_EQ(cell_at(77, 10), (cell{177, 8}));
    EXPECT_EQ(cell_at(79, 10), (cell{177, 7}));
    EXPECT_EQ(cell_at(3, 22), (cell{192, 27}));
    EXPECT_EQ(cell_at(76, 22), (cell{217, 27}));
    EXPECT_EQ(cell_at(4, 23), (cell{177, 7}));
    EXPECT_EQ(cell_at(5, 23), (cell{177, 8}));
    EXPECT_EQ(cell_at(78, 23), (cell{177, 8}));
    EXPECT_EQ(screen_text(1, 25, 58), " (F1)-Help!  (F2)-File Selector (L+R Arrows) Cycle options");
    // Brackets keep the bar's 112 (7*16+0), and the key names inside them take 117 (7*16+5). "L+R
    // Arrows" fills columns 34 to 43, so column 44 is its closing bracket.
    EXPECT_EQ(cell_at(2, 25).attr, 112);
    EXPECT_EQ(cell_at(3, 25).attr, 117);
    EXPECT_EQ(cell_at(4, 25).attr, 117);
    EXPECT_EQ(cell_at(5, 25).attr, 112);
    EXPECT_EQ(cell_at(34, 25).attr, 117);
    EXPECT_EQ(cell_at(43, 25).attr, 117);
    EXPECT_EQ(cell_at(44, 25).attr, 112);
    const struct {
        int row;
        const char* label;
    } labels[] = {{4, "    HotLap Filename:"}, {13, "Opposite Lock Help:"}, {18, "Url:"}, {19, "Comment:"}};
    for (const auto& l : labels) {
        // Labels are right-aligned so that each colon lands in column 23: "Url:" has 4 characters
        // and starts at column 20, the hotlap label has 20 and starts at column 4.
        int len = int(strlen(l.label));
        EXPECT_EQ(screen_text(24 - len, l.row, len), l.label);
        EXPECT_EQ(cell_at(23, l.row), (cell{':', 23}));
    }
    EXPECT_EQ(screen_text(4, 6, 72), std::string(72, ' '));
}

TEST_F(ProgramCycle, StartTakesSettingsThenTheCommandLine) {
    form_record stored = default_form();
    stored.hotlap_file = "OLD.HLA";
    stored.setup_file = "OLD.CSA";
    stored.settings_path = "/elsewhere/old.CFG";
    stored.control = 3;
    ASSERT_TRUE(save_settings(cfg(), stored).ok);

    const std::string longest(79, 'L');
    EXPECT_TRUE(program_start({longest, std::nullopt}, cfg()).ok);
    EXPECT_EQ(std::string(form_rec.hotlap_file), longest);
    EXPECT_EQ(form_rec.setup_file, "OLD.CSA");                // one word: the setup name stays
    EXPECT_EQ(form_rec.settings_path, "/elsewhere/old.CFG");  // the loaded copy wins
    EXPECT_EQ(form_rec.control, 3);

    form_rec = default_form();
    program_start({"A.HLA", "B.CSA"}, cfg());
    EXPECT_EQ(form_rec.hotlap_file, "A.HLA");
    EXPECT_EQ(form_rec.setup_file, "B.CSA");

    form_rec = default_form();
    unlink(cfg().c_str());
    const step_result none = program_start({}, cfg());
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.reason, no_settings_reason);  // nothing to tell after the run
    // No file: this run's path, as the system shows it (Windows: with '\\').
    EXPECT_EQ(std::string(form_rec.settings_path), platform::shown_path(cfg()));
}

TEST_F(ProgramCycle, OnlyYAndLowerYAreYes) {
    const struct {
        int key;
        bool yes;
    } cases[] = {{'y', true},      {'Y', true},     {'n', false}, {key_enter, false},
                 {key_esc, false}, {key_up, false}, {'1', false}};
    textattr(31);
    for (const auto& c : cases) {
        con.keys().push(c.key);
        std::string seen;
        con.keys().on_wait = [&](const screen_model&) { seen = screen_text(5, 21, 25); };
        EXPECT_EQ(ask_yes_no("Create Pitcard (Y/N) ? ", "                         "), c.yes) << c.key;
        EXPECT_EQ(seen, "Create Pitcard (Y/N) ?   ");
        EXPECT_EQ(screen_text(5, 21, 25), std::string(25, ' '));  // erased after the answer
        EXPECT_EQ(cell_at(5, 21).attr, 31);
    }
}

TEST_F(ProgramCycle, PromptEchoesTheAnswerAndOutlivesTheHelpBox) {
    help_box_scope help;
    textattr(31);
    std::vector<std::string> rows;
    con.keys().on_wait = [&](const screen_model&) { rows.push_back(screen_text(5, 21, 32)); };
    con.keys().push({key_f1, key_left, 'y'});
    EXPECT_TRUE(ask_yes_no("Process another Hotlap (Y/N) ? ", "                                "));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Process another Hotlap (Y/N) ?  ");
    EXPECT_NE(rows[1], rows[0]);                             // the help box covers row 21
    EXPECT_EQ(rows[2], "Process another Hotlap (Y/N) ?  ");  // back after the box closed
}

TEST_F(ProgramCycle, CycleBlanksTheValueColumnAndEndClearsTheScreen) {
    program_start({}, cfg());
    textattr(7);
    gotoxy(30, 10);
    cprintf("leftover value");
    con.keys().push({'n', 'n'});
    std::string at_first_prompt;
    con.keys().on_wait = [&](const screen_model&) {
        if (at_first_prompt.empty()) at_first_prompt = screen_text(25, 10, 51);
    };
    // Once the script runs dry every read answers Esc, which ends each field
    // and is no at every prompt, so the cycle ends whoever takes the keys.
    const cycle_result cycle = run_hotlap_cycle();
    EXPECT_FALSE(cycle.another);
    // No sheet asked for, none tried: the answer is told.
    ASSERT_EQ(cycle.steps.size(), 1u);
    EXPECT_EQ(cycle.steps[0].result.kind, outcome_kind::declined);
    EXPECT_FALSE(outcome_failed(cycle.steps[0]));
    EXPECT_EQ(outcome_line(cycle.steps[0]), "No Pitcard made (the answer was not Y)");
    EXPECT_EQ(at_first_prompt, std::string(51, ' '));
    EXPECT_EQ(cell_at(25, 4).attr, 31);
    EXPECT_EQ(cell_at(75, 21).attr, 31);
    EXPECT_EQ(cell_at(23, 4), (cell{':', 23}));
    EXPECT_EQ(cell_at(76, 21), (cell{179, 27}));

    const step_result saved = program_end(cfg());
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.path, cfg());
    EXPECT_EQ(screen_block(1, 1, 80, 25), std::vector<cell>(2000, cell{' ', 7}));
    EXPECT_EQ(test_files::read_file(cfg()).size(), FORM_REC_SIZE);
}

namespace {

// Stored forms that the form changes on its way through: options outside
// their tables, the keyboard rule, a lap time the name keeps or replaces.
struct stored_case {
    const char* what;
    const char* hotlap;  // the command line's name
    int16_t performance, control, steering, opposite, throttle;
    const char* lap_time;
};

// No row states an expected result, because the test compares two ways of running the same input.
// Control 1 is the keyboard, which affects the steering helps; values such as 9, -4 and 300 lie
// outside their tables, and both ways must settle them alike.
const stored_case stored_cases[] = {
    {"plain", "GP2MON1_23_456.HLA", 1, 3, 2, 2, 2, ""},
    {"keyboard turns the steering helps on", "GP2MON0_59_512.HLD", 2, 1, 2, 2, 2, ""},
    {"options outside their tables", "LAP1_44_444.hlp", 9, -4, 3, 300, -1, ""},
    {"keyboard with a help outside its table", "LAP1_44_444.HLQ", 0, 1, 7, 7, 7, ""},
    {"a name ending in GP2 keeps the stored lap time", "LAPGP2", 1, 2, 1, 1, 1, "9:99.999"},
    {"lower-case gp2 is skipped as well", "gp2lap1_02_003.hla", 1, 2, 1, 1, 1, "0:00.000"},
    {"a quoted name is taken without its quotes", "'GP2MON1_23_456.HLA'", 1, 3, 2, 2, 2, ""},
};

form_record stored_form(const stored_case& c) {
    form_record f = default_form();
    f.hotlap_file = "STORED.HLB";
    f.setup_file = "MON.CSA";
    f.lap_time = c.lap_time;
    f.driver = "A. Driver";
    f.email = "a@example.org";
    f.url = "example.org/laps";
    f.comment = "Wet track";
    f.circuit = 12;
    f.performance = c.performance;
    f.control = c.control;
    f.steering_help = c.steering;
    f.opposite_lock_help = c.opposite;
    f.throttle_help = c.throttle;
    return f;
}

// Records are compared as the bytes they would be stored as, which covers all stored fields at
// once.
std::vector<uint8_t> image_of(const form_record& f) {
    std::vector<uint8_t> bytes(FORM_REC_SIZE);
    form_to_bytes(f, bytes.data());
    return bytes;
}

}  // namespace

TEST_F(ProgramCycle, SheetOnlyWritesThePitcardTheFormWritesWhenEveryFieldIsAccepted) {
    test_files::current_folder here(dir.path);
    std::string setup(84, '\0');
    // Multiplying by the odd number 7 gives 84 different bytes, wrapping past 255: index 36 gives
    // 252 and index 37 gives 3.
    for (size_t i = 0; i < setup.size(); ++i) setup[i] = char(i * 7);
    dir.file("MON.CSA", setup);
    for (const stored_case& c : stored_cases) {
        SCOPED_TRACE(c.what);
        // The file is created under the settled name, while the runs get the name as typed. For
        // the quoted case the file on disk has no quotes.
        dir.file(settled_file_name(c.hotlap), "lap");
        const form_record stored = stored_form(c);
        ASSERT_TRUE(save_settings(cfg(), stored).ok);
        const auto settings_before = test_files::read_bytes(cfg());
        const form_names names{c.hotlap, std::nullopt};

        // The form, Enter on each of its fields, yes to the Pitcard only.
        form_rec = default_form();
        program_start(names, cfg());
        // The keys for the fields go in before the prompts' answers, as the queue is read in
        // order.
        accept_every_field(con.keys());
        con.keys().push({'y', 'n', 'n'});
        const cycle_result cycle = run_hotlap_cycle();
        ASSERT_EQ(cycle.steps.size(), 1u);
        ASSERT_TRUE(cycle.steps[0].result.ok) << cycle.steps[0].result.reason;
        const std::string sheet = cycle.steps[0].result.path;
        const std::string by_form = test_files::read_file(sheet);
        ASSERT_FALSE(by_form.empty());
        // Both runs write to the same path. Without this removal, the form's sheet could pass for
        // one written by the run without the form.
        ASSERT_EQ(std::remove(sheet.c_str()), 0);

        // The record the form left is the one the run without it works from.
        form_record started;
        start_record(started, names, cfg());
        // form_as_offered has to make the same changes to the starting record as the form makes
        // when each field is accepted with Enter.
        EXPECT_EQ(image_of(form_as_offered(started)), image_of(form_rec));

        const run_report report = run_sheet_only(names, false, cfg());
        ASSERT_EQ(report.size(), 2u);  // the settings read, the Pitcard
        EXPECT_EQ(report[1].kind, step_kind::sheet);
        EXPECT_TRUE(report[1].result.ok) << report[1].result.reason;
        EXPECT_EQ(report[1].result.path, sheet);
        EXPECT_EQ(test_files::read_file(sheet), by_form);
        EXPECT_EQ(test_files::read_bytes(cfg()), settings_before);  // never saved
        // The last case settles to the same name as the first, so a sheet left here would already
        // be in place when that case begins.
        std::remove(sheet.c_str());
    }
}

TEST_F(ProgramCycle, SheetOnlyWithTheZipAndWithAFailure) {
    test_files::current_folder here(dir.path);
    dir.file("GP2MON1_23_456.HLA", "lap");
    const run_report zipped = run_sheet_only({"GP2MON1_23_456.HLA", std::nullopt}, true, cfg());
    ASSERT_EQ(zipped.size(), 3u);
    EXPECT_EQ(outcome_line(zipped[0]), "");  // no settings file yet: nothing to tell
    EXPECT_EQ(outcome_line(zipped[1]), "Pitcard written: GP2MON1_23_456.HTA (no setup given)");
    EXPECT_EQ(zipped[2].kind, step_kind::archive);
    EXPECT_TRUE(zipped[2].result.ok) << zipped[2].result.reason;
    EXPECT_EQ(exit_status(zipped), 0);
    EXPECT_FALSE(test_files::exists(cfg()));  // not saved, not made

    // A setup that cannot be read: the Pitcard holds the notice, and its
    // line says why; the run counts it as a failure.
    const run_report no_setup = run_sheet_only({"GP2MON1_23_456.HLA", "NOSUCH.CSA"}, false, cfg());
    ASSERT_EQ(no_setup.size(), 2u);
    EXPECT_TRUE(no_setup[1].result.ok);
    EXPECT_EQ(outcome_line(no_setup[1]),
              "Pitcard written: GP2MON1_23_456.HTA (setup NOSUCH.CSA: No such file or directory)");
    EXPECT_TRUE(outcome_failed(no_setup[1]));
    EXPECT_EQ(exit_status(no_setup), 1);

    const run_report failed = run_sheet_only({"LAPS/GP2MON.HLA", std::nullopt}, true, cfg());
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(outcome_line(failed[1], platform::user_conventions::posix),
              "Pitcard not written: LAPS/GP2MON.HTA: hotlap " + platform::shown_path("LAPS/GP2MON.HLA") +
                  ": No such file or directory");
    EXPECT_FALSE(failed[2].result.ok);  // the ZIP step follows whatever became of the sheet
    EXPECT_EQ(exit_status(failed), 1);
}

// Many hotlaps in one run: each its Pitcard and its own ZIP, one line per
// file in their order, the setup for all; one that is missing fails alone
// and makes the run's status 1. A run of many that takes a while is told
// how far it is, and the line goes at the end.
TEST_F(ProgramCycle, SheetOnlyOverManyHotlaps) {
    test_files::current_folder here(dir.path);
    for (const char* lap : {"GP2MON1_23_456.HLA", "GP2BRA1_11_111.HLB"}) dir.file(lap, "lap");
    std::vector<std::pair<int, int>> told;
    const run_report report =
        run_sheet_only({"GP2MON1_23_456.HLA", std::nullopt}, true, cfg(), {"GP2BRA1_11_111.HLB", "GONE.HLC"},
                       [&](int done, int all) { told.emplace_back(done, all); });
    std::vector<std::string> lines;
    for (const auto& step : report) lines.push_back(outcome_line(step, platform::user_conventions::posix));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "",
                         "Pitcard written: GP2MON1_23_456.HTA (no setup given)",
                         "ZIP written: GP2MON1_23_456.ZIP (GP2MON1_23_456.HLA, GP2MON1_23_456.HTA)",
                         "Pitcard written: GP2BRA1_11_111.HTB (no setup given)",
                         "ZIP written: GP2BRA1_11_111.ZIP (GP2BRA1_11_111.HLB, GP2BRA1_11_111.HTB)",
                         "Pitcard not written: GONE.HTC: hotlap GONE.HLC: No such file or directory",
                         lines.back(),
                     }));
    EXPECT_FALSE(report.back().result.ok);
    EXPECT_EQ(exit_status(report), 1);
    EXPECT_TRUE(told.empty()) << "told before half a second";  // three small laps are quick

    std::FILE* err = std::tmpfile();
    show_pitcards_on(err, 312, 1000);
    show_pitcards_on(err, -1, 1000);
    std::rewind(err);
    char buf[64] = {};
    const size_t n = std::fread(buf, 1, sizeof buf, err);
    std::fclose(err);
    EXPECT_EQ(std::string(buf, n), "\rPitcards 312/1000\r" + std::string(18, ' ') + "\r");
}

// The packing's progress stands where the ZIP prompt stood, in the prompt's
// colours, and goes without a trace; without the form the same line goes
// to standard error, each over the last.
TEST_F(ProgramCycle, PackingProgressStandsAtThePromptRowAndGoes) {
    program_start({}, cfg());
    textattr(23);  // the panel's, which the prompts take
    const std::vector<cell> row_before = screen_block(1, 21, 80, 21);
    const struct {
        int percent;
        const char* shown;
    } steps[] = {
        {0, "Packing ZIP file ...   0%"}, {42, "Packing ZIP file ...  42%"}, {100, "Packing ZIP file ... 100%"}};
    for (const auto& s : steps) {
        show_packing_in_form(s.percent);
        EXPECT_EQ(screen_text(5, 21, 25), s.shown);
        EXPECT_EQ(screen_text(30, 21, 5), "     ");
    }
    show_packing_in_form(-1);
    EXPECT_EQ(screen_block(1, 21, 80, 21), row_before);

    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    show_packing_on(err, 7);
    show_packing_on(err, 100);
    show_packing_on(err, -1);
    std::rewind(err);
    std::string written(200, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), err));
    std::fclose(err);
    EXPECT_EQ(written, "\rPacking ZIP file ...   7%\rPacking ZIP file ... 100%\r" + std::string(25, ' ') + "\r");
}
