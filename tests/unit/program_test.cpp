/*
 * Runs the program's start, yes/no prompt, hotlap cycle and end on a headless console, then checks
 * screen cells, the global form_rec and the settings file. Keys are queued before a call, and an
 * on_wait callback captures the screen while a read waits, because a prompt is already erased when
 * ask_yes_no returns. The cycle test calls program_start first, since it draws the frame and
 * labels that the cycle must leave standing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/conio.h"
#include "support/headless_backend.h"
#include "support/help_box_scope.h"
#include "widgets/key_reader.h"
#include "console/keys.h"
#include "record/form_record.h"
#include "driver/program.h"
#include "driver/settings_file.h"
#include "support/test_files.h"

namespace {

struct program_fixture : ::testing::Test {
    headless_console con;
    test_files::scratch_folder dir{"pitcard-program"};
    // form_rec is global and program_start fills it, so it is reset on both sides of a test to
    // keep values from leaking into the next one.
    void SetUp() override { form_rec = default_form(); }
    void TearDown() override { form_rec = default_form(); }
    std::string cfg() const { return dir.at("pitcard.CFG"); }
};

}  // namespace

TEST_F(program_fixture, MainScreenPicture) {
    char* argv[] = {const_cast<char*>("pitcard")};
    program_start(1, argv, cfg());
    EXPECT_EQ(screen_text(1, 1, 80),
              " v1.00                   Grand Prix 2 - Pitcard Creator                         ");
    EXPECT_EQ(cell_at(80, 1).attr, 112);
    EXPECT_EQ(cell_at(40, 2), (cell{177, 7}));
    EXPECT_EQ(cell_at(3, 3), (cell{218, 27}));
    EXPECT_EQ(cell_at(75, 3), (cell{196, 27}));
    EXPECT_EQ(cell_at(76, 3), (cell{191, 27}));
    EXPECT_EQ(cell_at(3, 10), (cell{179, 27}));
    EXPECT_EQ(cell_at(40, 10), (cell{' ', 23}));
    // The frame spans columns 3 to 76 and rows 3 to 22. Its shadow is the background character in
    // attribute 8, two columns right and one row down, hence dark at column 77 but not 79, and
    // from 5 to 78 on row 23.
    EXPECT_EQ(cell_at(77, 10), (cell{177, 8}));
    EXPECT_EQ(cell_at(79, 10), (cell{177, 7}));
    EXPECT_EQ(cell_at(3, 22), (cell{192, 27}));
    EXPECT_EQ(cell_at(76, 22), (cell{217, 27}));
    EXPECT_EQ(cell_at(4, 23), (cell{177, 7}));
    EXPECT_EQ(cell_at(5, 23), (cell{177, 8}));
    EXPECT_EQ(cell_at(78, 23), (cell{177, 8}));
    EXPECT_EQ(screen_text(1, 25, 58), " (F1)-Help!  (F2)-File Selector (L+R Arrows) Cycle options");
    EXPECT_EQ(cell_at(2, 25).attr, 112);
    EXPECT_EQ(cell_at(3, 25).attr, 117);
    EXPECT_EQ(cell_at(4, 25).attr, 117);
    EXPECT_EQ(cell_at(5, 25).attr, 112);
    // The highlight covers "L+R Arrows", columns 34 to 43, and stops before the bracket at 44.
    EXPECT_EQ(cell_at(34, 25).attr, 117);
    EXPECT_EQ(cell_at(43, 25).attr, 117);
    EXPECT_EQ(cell_at(44, 25).attr, 112);
    const struct {
        int row;
        const char* label;
    } labels[] = {{4, "    HotLap Filename:"}, {13, "Opposite Lock Help:"}, {18, "Url:"}, {19, "Comment:"}};
    for (const auto& l : labels) {
        // Labels end at column 23, so "Url:" with 4 characters starts at 24 - 4 = 20.
        int len = int(strlen(l.label));
        EXPECT_EQ(screen_text(24 - len, l.row, len), l.label);
        EXPECT_EQ(cell_at(23, l.row), (cell{':', 23}));
    }
    EXPECT_EQ(screen_text(4, 6, 72), std::string(72, ' '));
}

TEST_F(program_fixture, StartTakesSettingsThenTheCommandLine) {
    form_record stored = default_form();
    copy_text(stored.hotlap_file, "OLD.HLA");
    copy_text(stored.setup_file, "OLD.CSA");
    copy_text(stored.settings_path, "/elsewhere/old.CFG");
    stored.control = 3;
    ASSERT_TRUE(save_settings(cfg(), stored).ok);

    const std::string long_word(100, 'L');
    char* argv1[] = {const_cast<char*>("pitcard"), const_cast<char*>(long_word.c_str())};
    program_start(2, argv1, cfg());
    EXPECT_EQ(std::string(form_rec.hotlap_file), std::string(79, 'L'));
    EXPECT_STREQ(form_rec.setup_file, "OLD.CSA");  // one word: the setup name stays
    EXPECT_STREQ(form_rec.settings_path, "/elsewhere/old.CFG");  // the loaded copy wins
    EXPECT_EQ(form_rec.control, 3);

    // Clears the names left by the first start. Now two words replace both stored names, and the
    // third, C, lands in neither.
    form_rec = default_form();
    char* argv3[] = {const_cast<char*>("pitcard"), const_cast<char*>("A.HLA"), const_cast<char*>("B.CSA"),
                     const_cast<char*>("C")};
    program_start(4, argv3, cfg());
    EXPECT_STREQ(form_rec.hotlap_file, "A.HLA");
    EXPECT_STREQ(form_rec.setup_file, "B.CSA");

    form_rec = default_form();
    // With the file still there, its stored path would win again.
    unlink(cfg().c_str());
    program_start(1, argv3, cfg());
    EXPECT_EQ(std::string(form_rec.settings_path), cfg());  // no file: this run's path
}

TEST_F(program_fixture, OnlyYAndLowerYAreYes) {
    const struct {
        int key;
        bool yes;
    } cases[] = {{'y', true}, {'Y', true}, {'n', false}, {key_enter, false}, {key_esc, false},
                 {key_up, false}, {'1', false}};
    textattr(31);
    for (const auto& c : cases) {
        con.keys().push(c.key);
        std::string seen;
        // Captures the prompt while it is visible: 23 characters, then two blanks to fill the 25
        // columns.
        con.keys().on_wait = [&](const screen_model&) { seen = screen_text(5, 21, 25); };
        EXPECT_EQ(ask_yes_no("Create Pitcard (Y/N) ? ", "                         "), c.yes) << c.key;
        EXPECT_EQ(seen, "Create Pitcard (Y/N) ?   ");
        EXPECT_EQ(screen_text(5, 21, 25), std::string(25, ' '));  // erased after the answer
        EXPECT_EQ(cell_at(5, 21).attr, 31);
    }
}

TEST_F(program_fixture, PromptEchoesTheAnswerAndOutlivesTheHelpBox) {
    help_box_scope help;
    textattr(31);
    std::vector<std::string> rows;
    con.keys().on_wait = [&](const screen_model&) { rows.push_back(screen_text(5, 21, 32)); };
    // F1 opens the help box, Left closes it without counting as an answer, and y answers the
    // prompt, which makes three waits.
    con.keys().push({key_f1, key_left, 'y'});
    EXPECT_TRUE(ask_yes_no("Process another Hotlap (Y/N) ? ", "                                "));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Process another Hotlap (Y/N) ?  ");
    EXPECT_NE(rows[1], rows[0]);                         // the help box covers row 21
    EXPECT_EQ(rows[2], "Process another Hotlap (Y/N) ?  ");  // back after the box closed
}

TEST_F(program_fixture, CycleBlanksTheValueColumnAndEndClearsTheScreen) {
    char* argv[] = {const_cast<char*>("pitcard")};
    program_start(1, argv, cfg());
    // The cycle must set its own colour: blanking in the caller's attribute 7 would fail the
    // checks for 31 below.
    textattr(7);
    gotoxy(30, 10);
    cprintf("leftover value");
    con.keys().push({'n', 'n'});
    std::string at_first_prompt;
    con.keys().on_wait = [&](const screen_model&) {
        // Keeps the first capture: 51 blanks are not an empty string, so later waits leave it
        // alone.
        if (at_first_prompt.empty()) at_first_prompt = screen_text(25, 10, 51);
    };
    // Once the script runs dry every read answers Esc, which ends each field
    // and is no at every prompt, so the cycle ends whoever takes the keys.
    EXPECT_FALSE(run_hotlap_cycle());
    EXPECT_EQ(at_first_prompt, std::string(51, ' '));
    EXPECT_EQ(cell_at(25, 4).attr, 31);
    EXPECT_EQ(cell_at(75, 21).attr, 31);
    EXPECT_EQ(cell_at(23, 4), (cell{':', 23}));
    EXPECT_EQ(cell_at(76, 21), (cell{179, 27}));

    // Ending blanks 80 x 25 = 2000 cells and leaves a full-size record at the given path.
    program_end(cfg());
    EXPECT_EQ(screen_block(1, 1, 80, 25), std::vector<cell>(2000, cell{' ', 7}));
    EXPECT_EQ(test_files::read_file(cfg()).size(), FORM_REC_SIZE);
}
