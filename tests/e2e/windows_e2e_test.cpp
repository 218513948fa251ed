// The Windows build under wine, in a real terminal: wine's console shows
// the program's screen buffer on the pseudo-terminal and turns the
// terminal's key bytes into console key events, so one whole cycle runs
// through the Windows console backend and the Windows file services. The
// same keys go to the Linux build; the two Pitcards must be the same bytes.
// Colours are not compared: wine's console passes them on in its own way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pitcard_e2e.h"
#include "record/form_fields.h"

namespace {

const char windows_program[] = PITCARD_WINDOWS_PROGRAM;
const char wine_prefix[] = PITCARD_WINE_PREFIX;

// The setup bytes of the example block (wings 14/12, bars 3 and 4).
std::string example_setup() {
    std::string b(84, '\0');
    b[32] = 14;
    b[33] = 12;
    const char gears[] = {22, 28, 33, 38, 42, 46};
    for (int i = 0; i < 6; ++i) b[size_t(34 + i)] = gears[i];
    b[41] = 52;
    for (int i = 48; i < 76; ++i) b[size_t(i)] = char(4 + i % 9);
    b[76] = 3;
    b[78] = 4;
    return b;
}

// The row that begins with text, 0 when none does.
int row_of(const pty_terminal& t, std::string_view text) {
    for (int row = 1; row <= t.rows(); ++row)
        if (t.text(1, row, int(text.size())) == text) return row;
    return 0;
}

bool make_folder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

constexpr std::string_view close_prompt = "Press any key to close this window.";

// A run in a console of its own (wine starts the program straight in the
// terminal, as Explorer does in a new window): after its lines it says how
// to close the window and waits for a key, then ends.
// still_there: first make sure it is still running a moment after the
// prompt (a program that did not wait would be gone by then).
::testing::AssertionResult closes_on_a_key(pty_terminal& t, bool still_there = false) {
    // wine's console reads keys in raw mode only: one typed before would wait for a line end.
    if (!t.wait_for(
            [&] {
                struct termios m;
                return row_of(t, close_prompt) > 0 && t.modes(m) && !(m.c_lflag & (ECHO | ICANON));
            },
            60000))
        return ::testing::AssertionFailure() << "no closing prompt\n" << t.dump();
    if (still_there && t.wait_exit(300)) return ::testing::AssertionFailure() << "ended without a key\n" << t.dump();
    t.send("x");
    if (!t.wait_exit(60000)) return ::testing::AssertionFailure() << "a key did not close it\n" << t.dump();
    return ::testing::AssertionSuccess();
}

// Runs one cycle in folder: every field, a choice changed, a driver typed,
// Pitcard and ZIP made, no other hotlap. wine: the program is the Windows
// one, whose console moves the cursor to each field (the hidden cursor
// too), which is what the walk waits for; the Linux one is waited for
// until it sits reading.
::testing::AssertionResult run_cycle(const std::string& program, const std::string& folder, bool wine) {
    pty_options opt;
    opt.cwd = folder;
    opt.args = {"LAP0_59_512.HLB", "LAP.CSB"};
    if (wine) {
        opt.program = "wine";
        opt.args.insert(opt.args.begin(), program);
        opt.env = {std::string("WINEPREFIX=") + wine_prefix, "WINEDEBUG=-all"};
        opt.start_attempts = 3;
    } else {
        opt.program = program;
    }
    pty_terminal t(opt);
    if (!t.started()) return ::testing::AssertionFailure() << t.error();
    if (!t.wait_for([&] { return main_screen_painted(t); }, 60000))
        return ::testing::AssertionFailure() << "no main screen\n" << t.dump();
    // wine's console takes the terminal into raw mode only once it is
    // reading, after the first screen: a key sent before then is echoed.
    if (wine && !t.wait_for([&] {
            struct termios m;
            return t.modes(m) && !(m.c_lflag & (ECHO | ICANON));
        }))
        return ::testing::AssertionFailure() << "the terminal stays in line mode\n" << t.dump();
    const auto at_field = [&](int row) {
        return wine ? t.wait_for([&] { return t.cursor_row() == row; }) : t.wait_idle() && t.cursor_row() == row;
    };
    // The form's rows in the order Enter visits them.
    for (const form_field* f : fields_on_form()) {
        const int row = f->row;
        if (row != 4 && !at_field(row)) return ::testing::AssertionFailure() << "field " << row << "\n" << t.dump();
        if (row == 4 && !t.wait_for([&] { return t.cursor_row() == 4 && t.cursor_col() == 40; }))
            return ::testing::AssertionFailure() << "hotlap field\n" << t.dump();
        if (row == 9) {
            t.send(key_bytes::right);  // performance data: Yes
            if (!t.wait_for_text(25, 9, "Yes    ")) return ::testing::AssertionFailure() << "no choice\n" << t.dump();
        }
        if (row == 16) {
            t.send("Player One");
            if (!t.wait_for([&] { return t.cursor_col() == 35; }))
                return ::testing::AssertionFailure() << "typing\n" << t.dump();
        }
        t.send(key_bytes::enter);
    }
    if (!t.wait_for([&] { return prompt_waiting(t, sheet_prompt); }))
        return ::testing::AssertionFailure() << "no sheet prompt\n" << t.dump();
    if (!answer_prompt(t, "y", zip_prompt)) return ::testing::AssertionFailure() << "no zip prompt\n" << t.dump();
    if (!answer_prompt(t, "y", another_prompt)) return ::testing::AssertionFailure() << "no last prompt\n" << t.dump();
    t.send("n");
    if (wine) {
        if (auto closed = closes_on_a_key(t); !closed) return closed;
        // The settings path as Windows writes it.
        const int saved = row_of(t, "Settings saved: ");
        if (!saved || t.text(17, saved).find('/') != std::string::npos ||
            t.text(17, saved).find('\\') == std::string::npos)
            return ::testing::AssertionFailure() << "settings line\n" << t.dump();
    } else if (!t.wait_exit(60000)) {
        return ::testing::AssertionFailure() << "the run did not end\n" << t.dump();
    }
    if (t.exit_code() != 0) return ::testing::AssertionFailure() << "exit status " << t.exit_code();
    return ::testing::AssertionSuccess();
}

bool prepare(const temp_dir& dir) {
    return write_file(dir.file("LAP0_59_512.HLB"), std::string(300, 'h')) &&
           write_file(dir.file("LAP.CSB"), example_setup());
}

}  // namespace

TEST(WindowsBuild, WholeCycleUnderWineMatchesTheLinuxBuild) {
    ASSERT_TRUE(file_exists(windows_program)) << windows_program;

    temp_dir windows_dir, linux_dir;
    ASSERT_TRUE(prepare(windows_dir) && prepare(linux_dir));
    const std::string exe = copy_program(windows_program, windows_dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    const std::string elf = copy_program(PITCARD_BINARY, linux_dir.path());
    ASSERT_FALSE(elf.empty());

    ASSERT_TRUE(run_cycle(exe, windows_dir.path(), true));
    ASSERT_TRUE(run_cycle(elf, linux_dir.path(), false));

    const std::string sheet = read_file(windows_dir.file("LAP0_59_512.HTB"));
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet, read_file(linux_dir.file("LAP0_59_512.HTB")));
    EXPECT_NE(sheet.find("Performance Data: Yes\r\n"), std::string::npos);
    EXPECT_NE(sheet.find("Driver: Player One\r\n"), std::string::npos);
    EXPECT_NE(sheet.find("Wings:  14F/12R "), std::string::npos);

    // Debian's unzip takes the archive, and finds the Pitcard in it whole.
    const std::string zip = windows_dir.file("LAP0_59_512.ZIP");
    ASSERT_TRUE(file_exists(zip));
    EXPECT_EQ(std::system(("unzip -tq '" + zip + "' >/dev/null").c_str()), 0);
    EXPECT_EQ(
        std::system(("unzip -p '" + zip + "' LAP0_59_512.HTB | cmp -s - '" + windows_dir.file("LAP0_59_512.HTB") + "'")
                        .c_str()),
        0);

    // The settings file lies beside the program: the same form as the Linux
    // build saved, behind the record's copy of its own path.
    const std::string settings = read_file(windows_dir.file("pitcard.CFG"));
    ASSERT_EQ(settings.size(), FORM_REC_SIZE);
    const std::string linux_settings = read_file(linux_dir.file("pitcard.CFG"));
    ASSERT_EQ(linux_settings.size(), FORM_REC_SIZE);
    EXPECT_EQ(settings.substr(image_offset("hotlap_file")), linux_settings.substr(image_offset("hotlap_file")));
    EXPECT_EQ(text_in(settings, "driver"), "Player One");
    // The record's copy of the settings path, as Windows writes it.
    const std::string stored = text_in(settings, "settings_path");
    EXPECT_NE(stored.find("\\pitcard.CFG"), std::string::npos) << stored;
    EXPECT_EQ(stored.find('/'), std::string::npos) << stored;
}

namespace {

// The Windows program under wine in a terminal of cols x rows.
pty_options under_wine(const std::string& exe, const std::string& folder, int cols = 80, int rows = 25) {
    pty_options opt;
    opt.cwd = folder;
    opt.program = "wine";
    opt.args = {exe};
    opt.env = {std::string("WINEPREFIX=") + wine_prefix, "WINEDEBUG=-all"};
    opt.cols = cols;
    opt.rows = rows;
    opt.start_attempts = 3;
    return opt;
}

// A lap, GP2BRA1_18_532.HLA, in the scratch folder's Users\Иван\Документы\Круги
// and the folders below (a Windows path from its first separator): its
// folder as Linux names it and as wine does, or empty paths when it could
// not be made.
struct lap_folder {
    std::string linux_path, windows_path;
};
lap_folder cyrillic_user_lap(const temp_dir& dir, const std::string& below = "") {
    const std::string user = "\\Users\\\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"
                             "\\\xd0\x94\xd0\xbe\xd0\xba\xd1\x83\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\xd1\x8b"
                             "\\\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3\xd0\xb8";
    std::string folders = user + below, windows = "Z:" + dir.path();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    std::string linux_path = dir.path();
    for (size_t at = 0; at < folders.size();) {
        const size_t next = std::min(folders.find('\\', at + 1), folders.size());
        linux_path += "/" + folders.substr(at + 1, next - at - 1);
        if (!make_folder(linux_path)) return {};
        at = next;
    }
    if (!write_file(linux_path + "/GP2BRA1_18_532.HLA", std::string(300, 'h'))) return {};
    return {linux_path, windows + folders};
}

bool raw_mode(const pty_terminal& t) {
    struct termios m;
    return t.modes(m) && !(m.c_lflag & (ECHO | ICANON));
}

// The form's first screen under wine, its hotlap row emptied of whatever
// the settings held (Ctrl-Y), the cursor at the row's start.
::testing::AssertionResult at_an_empty_hotlap_row(pty_terminal& t) {
    if (!t.wait_for([&] { return main_screen_painted(t) && raw_mode(t) && t.cursor_row() == 4; }, 60000))
        return ::testing::AssertionFailure() << "no form\n" << t.dump();
    t.send("\x19");
    if (!t.wait_for([&] { return t.cursor_col() == 25; }))
        return ::testing::AssertionFailure() << "the hotlap row was not emptied\n" << t.dump();
    return ::testing::AssertionSuccess();
}

// Enter on the field of row from and on each later one the form visits,
// every field waited for on its row: up to the field of row until, or with
// until 0 through the last field to the sheet prompt.
::testing::AssertionResult enter_through_form(pty_terminal& t, int from, int until = 0) {
    for (const form_field* f : fields_on_form()) {
        if (f->row <= from || (until && f->row > until)) continue;
        t.send(key_bytes::enter);
        if (!t.wait_for([&] { return t.cursor_row() == f->row; }))
            return ::testing::AssertionFailure() << "no field on row " << f->row << "\n" << t.dump();
    }
    if (until) return ::testing::AssertionSuccess();
    t.send(key_bytes::enter);
    if (!t.wait_for([&] { return prompt_waiting(t, sheet_prompt); }))
        return ::testing::AssertionFailure() << "no sheet prompt\n" << t.dump();
    return ::testing::AssertionSuccess();
}

// The rest of a run from the field of row from: Enter through the form,
// the lap time the hotlap's name gave on its row, a Pitcard, a ZIP when
// zip, no other hotlap, and the closing key; the program ends well.
::testing::AssertionResult pitcard_from_row(pty_terminal& t, int from, const std::string& lap_time, bool zip) {
    if (auto entered = enter_through_form(t, from, 8); !entered) return entered;
    if (t.text(25, 8, int(lap_time.size())) != lap_time)
        return ::testing::AssertionFailure() << "lap time not " << lap_time << "\n" << t.dump();
    if (auto entered = enter_through_form(t, 8); !entered) return entered;
    if (!answer_prompt(t, "y", zip_prompt)) return ::testing::AssertionFailure() << "no zip prompt\n" << t.dump();
    if (!answer_prompt(t, zip ? "y" : "n", another_prompt))
        return ::testing::AssertionFailure() << "no last prompt\n" << t.dump();
    t.send("n");
    if (auto closed = closes_on_a_key(t); !closed) return closed;
    if (t.exit_code() != 0) return ::testing::AssertionFailure() << "exit status " << t.exit_code() << "\n" << t.dump();
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(WindowsBuild, CtrlCEndsTheRunWithoutSavingUnderWine) {
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    pty_terminal t(under_wine(exe, dir.path()));
    ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t) && raw_mode(t); }, 60000)) << t.dump();
    t.send("abc");
    ASSERT_TRUE(t.wait_for_text(25, 4, "abc")) << t.dump();
    t.send(key_bytes::ctrl_c);
    ASSERT_TRUE(t.wait_exit(60000)) << t.dump();
    EXPECT_NE(t.exit_code(), 0);
    EXPECT_FALSE(file_exists(dir.file("pitcard.CFG")));
}

// The same once a Pitcard was written: the wait for the file steps that
// this set up hands the run on to the form's own ending, which gives the
// console back and ends it as Ctrl-C does (wine's own ends it with 0).
TEST(WindowsBuild, CtrlCAfterAPitcardWasWrittenEndsTheRunAsTheFormDoesUnderWine) {
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    ASSERT_TRUE(write_file(dir.file("GP2MON.HLA"), std::string(300, 'h')));
    pty_options opt = under_wine(exe, dir.path());
    opt.args.push_back("GP2MON.HLA");
    pty_terminal t(opt);
    ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t) && raw_mode(t); }, 60000)) << t.dump();
    ASSERT_TRUE(enter_through_form(t, 4));
    ASSERT_TRUE(answer_prompt(t, "y", zip_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "n", another_prompt)) << t.dump();
    ASSERT_TRUE(file_exists(dir.file("GP2MON.HTA")));
    t.send(key_bytes::ctrl_c);
    ASSERT_TRUE(t.wait_exit(60000)) << t.dump();
    EXPECT_NE(t.exit_code(), 0);
    EXPECT_FALSE(file_exists(dir.file("pitcard.CFG")));
}

TEST(WindowsBuild, SmallWindowShowsTheNoticeUnderWine) {
    // wine's console keeps the terminal's size of its start, so the
    // enlargement that brings the screen back is not seen here.
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    pty_terminal t(under_wine(exe, dir.path(), 60, 20));
    ASSERT_TRUE(t.wait_for(
        [&] {
            return t.text(1, 1, 56) == "Pitcard needs a terminal of at least 80x24; this one is " &&
                   t.text(1, 2, 56) == "60x20. Make the window larger, or press Ctrl-C to leave.";
        },
        60000))
        << t.dump();
    EXPECT_FALSE(main_screen_painted(t));
}

TEST(WindowsBuild, TwentyFourRowsShowTheFormWithoutRowTwoUnderWine) {
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    pty_terminal t(under_wine(exe, dir.path(), 80, 24));
    // The title on row 1, the key help of row 25 on row 24, the cursor in
    // the first field (row 4) on row 3.
    ASSERT_TRUE(t.wait_for(
        [&] {
            return t.text(26, 1, 30) == "Grand Prix 2 - Pitcard Creator" &&
                   t.text(33, 24, 26) == "(L+R Arrows) Cycle options" && t.cursor_row() == 3;
        },
        60000))
        << t.dump();
    t.send(key_bytes::ctrl_c);
    ASSERT_TRUE(t.wait_exit(60000)) << t.dump();
}

TEST(WindowsBuild, AccentedNameFromTheCommandLineUnderWine) {
    // The word crosses as UTF-16 (the wide command line), is UTF-8 inside
    // and code page 437 on the screen.
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    const std::string name = "GP2\xc3\x84rger1_23_456.HLA";  // Ä
    ASSERT_TRUE(write_file(dir.file(name), std::string(300, 'h')));
    pty_options opt = under_wine(exe, dir.path());
    opt.args.push_back(name);
    pty_terminal t(opt);
    ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t) && raw_mode(t); }, 60000)) << t.dump();
    ASSERT_TRUE(t.wait_for_text(25, 4, name)) << t.dump();
    EXPECT_EQ(t.cp437(28, 4), 142);
    // The lap time comes from the name's digits: the name arrived whole.
    ASSERT_TRUE(pitcard_from_row(t, 4, "1:23.456", false));
    // A Pitcard of that name, and the line that tells of it, in the
    // console's own code page.
    EXPECT_TRUE(file_exists(dir.file("GP2\xc3\x84rger1_23_456.HTA")));
    const std::string line = "Pitcard written: GP2\xc3\x84rger1_23_456.HTA";
    bool shown = false;
    for (int row = 1; row <= 25 && !shown; ++row) shown = t.text(1, row, int(line.size()) - 1) == line;
    EXPECT_TRUE(shown) << t.dump();
}

TEST(WindowsBuild, StartedInAConsoleOfItsOwnItsLinesWaitForAKeyUnderWine) {
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    ASSERT_TRUE(make_folder(dir.file("LAPS")));
    ASSERT_TRUE(write_file(dir.file("LAPS/GP2MON.HLA"), std::string(300, 'h')));
    pty_options opt = under_wine(exe, dir.path());
    opt.args.push_back("--sheet");
    opt.args.push_back("LAPS/GP2MON.HLA");
    pty_terminal t(opt);
    ASSERT_TRUE(closes_on_a_key(t, true));
    EXPECT_EQ(t.exit_code(), 0);
    // The outcome as Windows writes the path, above the prompt.
    const int written = row_of(t, "Pitcard written: LAPS\\GP2MON.HTA");
    EXPECT_GT(written, 0) << t.dump();
    EXPECT_GT(row_of(t, close_prompt), written) << t.dump();
    EXPECT_TRUE(file_exists(dir.file("LAPS/GP2MON.HTA")));
}

// Explorer hands a file dropped on the icon over as its whole path: deep,
// in a Cyrillic user folder, longer than DOS held. The form takes it whole,
// and the Pitcard and the ZIP are made from the exact name.
TEST(WindowsBuild, ALongCyrillicDroppedNameWorksUnderWine) {
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    const lap_folder lap = cyrillic_user_lap(dir, "\\Grand Prix 2 hot laps of the season");
    ASSERT_FALSE(lap.linux_path.empty());
    const std::string linux_folder = lap.linux_path;
    const std::string dropped = lap.windows_path + "\\GP2BRA1_18_532.HLA";
    ASSERT_GT(dropped.size(), 79u);

    pty_options opt = under_wine(exe, dir.path());
    opt.args.push_back(dropped);
    pty_terminal t(opt);
    ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t) && raw_mode(t); }, 60000)) << t.dump();
    // Circuit and lap time from the file's own name: the name came whole.
    ASSERT_TRUE(pitcard_from_row(t, 4, "1:18.532", true));
    EXPECT_TRUE(file_exists(linux_folder + "/GP2BRA1_18_532.HTA"));
    EXPECT_TRUE(file_exists(dir.file("GP2BRA1_18_532.ZIP")));
    const std::string pitcard = read_file(linux_folder + "/GP2BRA1_18_532.HTA");
    EXPECT_EQ(pitcard.rfind("Grand Prix 2 - Pitcard for GP2BRA1_18_532.HLA\r\n", 0), 0u) << pitcard;

    // The same word with --sheet.
    std::remove((linux_folder + "/GP2BRA1_18_532.HTA").c_str());
    pty_options sheet = under_wine(exe, dir.path());
    sheet.args.push_back("--sheet");
    sheet.args.push_back(dropped);
    pty_terminal u(sheet);
    ASSERT_TRUE(closes_on_a_key(u));
    EXPECT_EQ(u.exit_code(), 0) << u.dump();
    EXPECT_TRUE(file_exists(linux_folder + "/GP2BRA1_18_532.HTA"));
}

// A Cyrillic folder typed into the field, character by character as the
// console reports them, and F2 there: the selector lists the folder the
// typed text names, the pick goes behind it, and the Pitcard lands beside
// the lap under its exact path.
TEST(WindowsBuild, ACyrillicFolderTypedAndPickedWithF2UnderWine) {
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    const lap_folder lap = cyrillic_user_lap(dir);
    ASSERT_FALSE(lap.linux_path.empty());
    const std::string linux_folder = lap.linux_path;
    const std::string typed = lap.windows_path + "\\";

    pty_terminal t(under_wine(exe, dir.path()));
    ASSERT_TRUE(at_an_empty_hotlap_row(t));
    t.send(typed);
    // Круги\ at the field's end, each Cyrillic letter one cell of '?'.
    ASSERT_TRUE(t.wait_for([&] { return t.text(25, 4, 50).find("?????\\ ") != std::string::npos; })) << t.dump();
    t.send(key_bytes::f2);
    ASSERT_TRUE(t.wait_for([&] { return t.cp437(29, 8) == 201 && t.text(33, 11, 18) == "GP2BRA1_18_532.HLA"; }))
        << t.dump();
    t.send(key_bytes::enter);
    ASSERT_TRUE(t.wait_for([&] { return t.cursor_row() == 5; })) << t.dump();
    ASSERT_TRUE(pitcard_from_row(t, 5, "1:18.532", false));
    EXPECT_TRUE(file_exists(linux_folder + "/GP2BRA1_18_532.HTA"));
}

// Explorer's "Copy as path" gives a path in quotes: pasted into the field,
// 100 characters with them, it is taken whole and without them.
TEST(WindowsBuild, AQuotedPastedPathIsTakenWholeUnderWine) {
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    const std::string file = "GP2BRA1_18_532.HLA";
    const size_t around = std::string("Z:").size() + dir.path().size() + 2 + file.size();
    ASSERT_LT(around, 90u) << "the scratch folder's path is too long for this case";
    const std::string folder = "Hot laps " + std::string(98 - around - 9, 'x');
    ASSERT_TRUE(make_folder(dir.file(folder)));
    ASSERT_TRUE(write_file(dir.file(folder + "/" + file), std::string(300, 'h')));
    std::string path = "Z:" + dir.path() + "/" + folder + "/" + file;
    std::replace(path.begin(), path.end(), '/', '\\');
    const std::string pasted = "\"" + path + "\"";
    ASSERT_EQ(pasted.size(), 100u);

    pty_terminal t(under_wine(exe, dir.path()));
    ASSERT_TRUE(at_an_empty_hotlap_row(t));
    t.send(pasted);
    t.send(key_bytes::enter);
    ASSERT_TRUE(t.wait_for([&] { return t.cursor_row() == 5; })) << t.dump();
    ASSERT_TRUE(pitcard_from_row(t, 5, "1:18.532", true));
    EXPECT_TRUE(file_exists(dir.file(folder + "/GP2BRA1_18_532.HTA")));
    EXPECT_TRUE(file_exists(dir.file("GP2BRA1_18_532.ZIP")));
}

TEST(WindowsBuild, StartedFromCmdItEndsAtOnceUnderWine) {
    // cmd shares the console: the lines stay in its window, no key is asked for.
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    ASSERT_TRUE(write_file(dir.file("GP2MON.HLA"), std::string(300, 'h')));
    pty_options opt = under_wine(exe, dir.path());
    opt.args = {"cmd", "/c", "pitcard.exe", "--sheet", "GP2MON.HLA"};
    pty_terminal t(opt);
    ASSERT_TRUE(t.wait_exit(60000)) << t.dump();
    EXPECT_EQ(t.exit_code(), 0);
    EXPECT_GT(row_of(t, "Pitcard written: GP2MON.HTA"), 0) << t.dump();
    EXPECT_EQ(row_of(t, close_prompt), 0) << t.dump();
}

TEST(WindowsBuild, APitcardIsWrittenInAFolderNearThePathLimitUnderWine) {
    // The folder's Windows path (Z:\ and the host's path) to 244 characters,
    // the Pitcard's to 254: its temporary name passes 260.
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    std::string deep = dir.path();
    for (char level = 'a'; deep.size() + 2 < 244; ++level) {
        deep += "/" + std::string(std::min<size_t>(50, 244 - 2 - deep.size() - 1), level);
        ASSERT_TRUE(make_folder(deep)) << deep;
    }
    ASSERT_TRUE(write_file(deep + "/GP2MON.HLA", std::string(300, 'h')));
    pty_options opt = under_wine(exe, deep);
    opt.args = {"cmd", "/c", exe, "--sheet", "GP2MON.HLA"};
    pty_terminal t(opt);
    ASSERT_TRUE(t.wait_exit(60000)) << t.dump();
    EXPECT_EQ(t.exit_code(), 0) << t.dump();
    EXPECT_EQ(read_file(deep + "/GP2MON.HTA").rfind("Grand Prix 2 - Pitcard for GP2MON.HLA\r\n", 0), 0u);
    EXPECT_GT(2 + deep.size() + std::string("/GP2MON.HTA.new-").size() + 4, 260u);
}

TEST(WindowsBuild, TheLoopOfTheUsageRunsInABatchFileUnderWine) {
    // The usage's loop for cmd, with %%f as a batch file needs it.
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    ASSERT_TRUE(make_folder(dir.file("LAPS")));
    for (const char* lap : {"LAPS/GP2MON1_23_456.HLD", "LAPS/GP2BRA1_18_532.HLA"})
        ASSERT_TRUE(write_file(dir.file(lap), std::string(300, 'h')));
    ASSERT_TRUE(write_file(dir.file("LAPS.BAT"), "@for %%f in (LAPS\\*.HL?) do @pitcard --sheet \"%%f\"\r\n"));
    pty_options opt = under_wine(exe, dir.path());
    opt.args = {"cmd", "/c", "LAPS.BAT"};
    const plain_run run = run_without_terminal(opt);
    EXPECT_EQ(run.exit_code(), 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Pitcard written: LAPS\\GP2MON1_23_456.HTD (no setup given)\r\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Pitcard written: LAPS\\GP2BRA1_18_532.HTA (no setup given)\r\n"), std::string::npos)
        << run.out;
    EXPECT_TRUE(file_exists(dir.file("LAPS/GP2MON1_23_456.HTD")));
    EXPECT_TRUE(file_exists(dir.file("LAPS/GP2BRA1_18_532.HTA")));
}

TEST(WindowsBuild, SheetWordsThatArePatternsAreTakenAsAShellHandsThemOverUnderWine) {
    // The program expands the patterns cmd leaves as they stand; each name
    // is then a word as a POSIX shell would give it: a folder's setup is
    // the setup for its laps, never a hotlap of its own, and a setup's
    // pattern names its file.
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    std::filesystem::create_directories(dir.file("LAPS"));
    std::filesystem::create_directories(dir.file("SETUPS"));
    ASSERT_TRUE(write_file(dir.file("LAPS/GP2MON1_23_456.HLA"), std::string(300, 'h')));
    ASSERT_TRUE(write_file(dir.file("LAPS/MON.CSA"), example_setup()));
    std::string other = example_setup();
    other[32] = 20;
    other[33] = 18;
    ASSERT_TRUE(write_file(dir.file("SETUPS/MON.CSA"), other));
    const struct {
        std::vector<std::string> words;
        std::string wings;  // the setup's
    } cases[] = {
        {{"LAPS\\*"}, "Wings:  14F/12R "},
        {{"LAPS\\*.HL?", "SETUPS\\MON*.CSA"}, "Wings:  20F/18R "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.back());
        pty_options opt = under_wine(exe, dir.path());
        opt.args.push_back("--sheet");
        opt.args.insert(opt.args.end(), c.words.begin(), c.words.end());
        const plain_run r = run_without_terminal(opt, "", 60000);
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_EQ(r.out, "Pitcard written: LAPS\\GP2MON1_23_456.HTA\r\n") << r.err;
        const std::string pitcard = read_file(dir.file("LAPS/GP2MON1_23_456.HTA"));
        EXPECT_NE(pitcard.find(c.wings), std::string::npos) << pitcard;
        EXPECT_FALSE(file_exists(dir.file("LAPS/MON.CTA")));
    }
}

TEST(WindowsBuild, NamesAreTakenAsWindowsOpensThemUnderWine) {
    // Windows opens a name without its trailing blanks and dots, so the
    // Pitcard, its heading and the ZIP's entries are named without them
    // too; a quoted name (Explorer's "Copy as path") loses its quotes; the
    // lap time comes from the file's own name, not from the GP2 folder.
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    std::filesystem::create_directories(dir.file("GP2/LAPS"));
    ASSERT_TRUE(write_file(dir.file("GP2/LAPS/GP2MON1_23_456.HLA"), std::string(300, 'h')));
    for (const std::string hotlap : {"GP2\\LAPS\\GP2MON1_23_456.HLA. ", "\"GP2\\LAPS\\GP2MON1_23_456.HLA\" "}) {
        SCOPED_TRACE(hotlap);
        pty_options opt = under_wine(exe, dir.path());
        opt.args.insert(opt.args.end(), {"--sheet", "--zip", hotlap});
        const plain_run r = run_without_terminal(opt, "", 60000);
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_EQ(r.out, "Pitcard written: GP2\\LAPS\\GP2MON1_23_456.HTA (no setup given)\r\n"
                         "ZIP written: GP2MON1_23_456.ZIP (GP2MON1_23_456.HLA, GP2MON1_23_456.HTA)\r\n")
            << r.err;
        const std::string pitcard = read_file(dir.file("GP2/LAPS/GP2MON1_23_456.HTA"));
        EXPECT_EQ(pitcard.rfind("Grand Prix 2 - Pitcard for GP2MON1_23_456.HLA\r\n", 0), 0u) << pitcard;
        EXPECT_NE(pitcard.find("\r\nLaptime: 1:23.456\r\n"), std::string::npos) << pitcard;
        EXPECT_TRUE(std::remove(dir.file("GP2MON1_23_456.ZIP").c_str()) == 0);
    }
}

TEST(WindowsBuild, StartedInAConsoleOfItsOwnWithItsLinesSentToAFileItEndsAtOnceUnderWine) {
    // A launcher or a scheduled task that reads the lines from a file: no
    // prompt goes into the file, and nobody is waited for.
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    ASSERT_TRUE(write_file(dir.file("GP2MON.HLA"), std::string(300, 'h')));
    pty_options opt = under_wine(exe, dir.path());
    opt.program = "sh";
    opt.args = {"-c", "exec wine \"$0\" --sheet GP2MON.HLA >out.txt", exe};
    pty_terminal t(opt);
    ASSERT_TRUE(t.wait_exit(60000)) << t.dump();
    EXPECT_EQ(t.exit_code(), 0);
    const std::string out = read_file(dir.file("out.txt"));
    EXPECT_EQ(out.rfind("Pitcard written: GP2MON.HTA", 0), 0u) << out;
    EXPECT_EQ(out.find(close_prompt), std::string::npos) << out;
    EXPECT_EQ(row_of(t, close_prompt), 0) << t.dump();
}

TEST(WindowsBuild, RunsOfTwoWineServersOnOneFolderTakeTurnsOnTheArchiveUnderWine) {
    // Two prefixes, two wine servers: the runs of one share no system
    // objects with the other's, as runs of two sessions or two machines on
    // a shared folder do. Sixteen hotlaps of one archive, all at once: every
    // run says its ZIP was written, and the archive holds every entry (a
    // turn of one server alone lost some in every try).
    const std::string second = PITCARD_WINE_SECOND_PREFIX;
    if (second.empty()) GTEST_SKIP() << "no second wine prefix (scripts/windows.sh makes one)";
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    // wine now and then ends at its start without a word
    // (pty_options::start_attempts): such a run is started again, up to
    // three starts in all; and none is waited for longer than 90 seconds.
    std::string runs =
        "run() {\n"
        "    for start in 1 2 3; do\n"
        "        WINEPREFIX=\"$2\" WINEDEBUG=-all timeout 90 wine pitcard.exe --sheet --zip GP2MON.HL$1 \\\n"
        "            >out.$1 2>&1 </dev/null\n"
        "        status=$?\n"
        "        [ $status -ne 0 ] && [ ! -s out.$1 ] || return $status\n"
        "        echo \"runs: GP2MON.HL$1 ended at its start without a word: started again\" >&2\n"
        "    done\n"
        "    return $status\n"
        "}\n";
    for (char letter = 'A'; letter <= 'P'; ++letter) {
        const std::string lap = std::string("GP2MON.HL") + letter;
        // Big enough that the packings overlap.
        ASSERT_TRUE(write_file(dir.file(lap), slow_to_pack(size_t(4) << 20)));
        const std::string prefix = (letter - 'A') % 2 ? second : std::string(wine_prefix);
        runs += std::string("run ") + letter + " '" + prefix + "' &\n";
    }
    const std::string script = "cd '" + dir.path() + "' || exit 1\n" + runs + "wait\n";
    ASSERT_TRUE(write_file(dir.file("runs.sh"), script));
    ASSERT_EQ(std::system(("sh '" + dir.file("runs.sh") + "'").c_str()), 0);
    for (char letter = 'A'; letter <= 'P'; ++letter) {
        const std::string out = read_file(dir.file(std::string("out.") + letter));
        EXPECT_NE(out.find(std::string("ZIP written: GP2MON.ZIP (GP2MON.HL") + letter + ", GP2MON.HT" + letter + ")"),
                  std::string::npos)
            << letter << ": " << out;
    }
    const std::string listed = dir.file("entries.txt");
    ASSERT_EQ(std::system(("unzip -Z1 '" + dir.file("GP2MON.ZIP") + "' >'" + listed + "'").c_str()), 0);
    const std::string names = read_file(listed);
    EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 32) << names;
    for (char letter = 'A'; letter <= 'P'; ++letter)
        for (const char* kind : {"HL", "HT"})
            EXPECT_NE(names.find(std::string("GP2MON.") + kind + letter + "\n"), std::string::npos) << kind << letter;
}

// The first archive of a folder is made by a rename into its name only
// while that name is free. Under two wine servers, as on a share of two
// machines, each server looks at the name alone before it renames: runs of
// both that take names at once, 3,000 each, never take one name twice.
TEST(WindowsBuild, ANameTakenOnlyWhileFreeIsTakenByOneOfTwoWineServersUnderWine) {
    const std::string second = PITCARD_WINE_SECOND_PREFIX;
    if (second.empty()) GTEST_SKIP() << "no second wine prefix (scripts/windows.sh makes one)";
    temp_dir dir;
    const std::string racer = copy_program(PITCARD_WINDOWS_RACER, dir.path(), "racer.exe");
    ASSERT_FALSE(racer.empty()) << PITCARD_WINDOWS_RACER;
    const int names = 3000;
    // Both under way before either starts. wine now and then ends at its
    // start without a word (pty_options::start_attempts): a racer that
    // ends before it is ready is started again, up to six starts in all;
    // and none is waited for longer than a minute or two.
    const std::string script = "cd '" + dir.path() + "' || exit 1\n" + "P_A='" + std::string(wine_prefix) + "'\nP_B='" +
                               second + "'\n" +
                               "start() {\n"
                               "    rm -f ended.$1\n"
                               "    eval prefix=\\$P_$1\n"
                               "    (WINEPREFIX=\"$prefix\" WINEDEBUG=-all timeout 120 wine racer.exe $1 " +
                               std::to_string(names) +
                               " >taken.$1 2>&1 </dev/null; echo $? >ended.$1) &\n"
                               "}\n"
                               "start A\nstart B\nstarts=2\nwaits=0\n"
                               "while [ ! -e ready.A ] || [ ! -e ready.B ]; do\n"
                               "    waits=$((waits + 1))\n"
                               "    [ $waits -le 1200 ] || { : >go; wait; exit 1; }\n"
                               "    for who in A B; do\n"
                               "        [ -e ended.$who ] && [ ! -e ready.$who ] || continue\n"
                               "        [ $starts -lt 6 ] || { : >go; wait; exit 1; }\n"
                               "        echo \"race: racer $who ended before it was ready: started again\" >&2\n"
                               "        starts=$((starts + 1))\n"
                               "        start $who\n"
                               "    done\n"
                               "    sleep 0.05\n"
                               "done\n"
                               ": >go\n"
                               "wait\n"
                               "[ \"$(cat ended.A)\" = 0 ] && [ \"$(cat ended.B)\" = 0 ]\n";
    ASSERT_TRUE(write_file(dir.file("race.sh"), script));
    ASSERT_EQ(std::system(("sh '" + dir.file("race.sh") + "'").c_str()), 0)
        << read_file(dir.file("taken.A")) << read_file(dir.file("taken.B"));
    std::set<std::string> taken_by_a, twice;
    size_t taken = 0;
    for (const char* who : {"A", "B"}) {
        std::istringstream lines(read_file(dir.file(std::string("taken.") + who)));
        for (std::string name; std::getline(lines, name); ++taken) {
            if (!name.empty() && name.back() == '\r') name.pop_back();  // the line ends of Windows
            if (*who == 'A')
                taken_by_a.insert(name);
            else if (taken_by_a.count(name))
                twice.insert(name);
        }
    }
    EXPECT_EQ(twice, std::set<std::string>{});
    EXPECT_EQ(taken, size_t(names) + twice.size());
}

namespace {

// The time and date fields of the first entry in a ZIP's central directory
// (DOS form: hours, minutes, seconds / 2; years from 1980, month, day).
std::string first_entry_time(const std::string& zip) {
    const size_t at = zip.find(std::string("PK\x01\x02", 4));
    if (at == std::string::npos || at + 16 > zip.size()) return "(no entry)";
    const auto u16 = [&](size_t i) { return unsigned(uint8_t(zip[i])) | unsigned(uint8_t(zip[i + 1])) << 8; };
    const unsigned time = u16(at + 12), date = u16(at + 14);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                  time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return text;
}

}  // namespace

TEST(WindowsBuild, ZipEntryTimesAreTheSystemsLocalTimeWhateverTheShellsTzUnderWine) {
    // A Cygwin or MSYS shell passes TZ on, which the C runtime reads and the
    // system does not; wine takes its zone from the same TZ, so both builds
    // stamp a lap of 12:00 UTC in July with New York's 08:00.
    temp_dir windows_dir, linux_dir;
    const std::string exe = copy_program(windows_program, windows_dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    for (const temp_dir* d : {&windows_dir, &linux_dir}) {
        ASSERT_TRUE(write_file(d->file("GP2MON.HLA"), std::string(300, 'h')));
        ASSERT_EQ(std::system(("touch -d '2026-07-01 12:00:00 UTC' '" + d->file("GP2MON.HLA") + "'").c_str()), 0);
    }
    pty_options windows = under_wine(exe, windows_dir.path());
    windows.args.insert(windows.args.end(), {"--sheet", "--zip", "GP2MON.HLA"});
    windows.env.push_back("TZ=America/New_York");
    const plain_run w = run_without_terminal(windows, "", 60000);
    ASSERT_EQ(w.exit_code(), 0) << w.out << w.err;
    pty_options linux_run;
    linux_run.program = PITCARD_BINARY;
    linux_run.cwd = linux_dir.path();
    linux_run.args = {"--sheet", "--zip", "GP2MON.HLA"};
    linux_run.env = {"TZ=America/New_York"};
    const plain_run l = run_without_terminal(linux_run, "", 60000);
    ASSERT_EQ(l.exit_code(), 0) << l.out << l.err;
    const std::string stamped = first_entry_time(read_file(linux_dir.file("GP2MON.ZIP")));
    EXPECT_EQ(stamped, "2026-07-01 08:00:00");
    EXPECT_EQ(first_entry_time(read_file(windows_dir.file("GP2MON.ZIP"))), stamped);
}

TEST(WindowsBuild, AZipThatCannotBeMadeSaysWhyInWindowsWordsUnderWine) {
    // The current folder takes no new file (a root-owned install folder, as
    // under Program Files): the ZIP's line says what Windows said.
    if (geteuid() == 0) GTEST_SKIP() << "needs a user other than root: root may write into any folder";
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    ASSERT_TRUE(write_file(dir.file("GP2MON.HLA"), std::string(300, 'h')));
    ASSERT_TRUE(make_folder(dir.file("closed")));
    ASSERT_EQ(chmod(dir.file("closed").c_str(), 0555), 0);
    pty_options opt = under_wine(exe, dir.file("closed"));
    opt.args.insert(opt.args.end(), {"--sheet", "--zip", "Z:" + dir.file("GP2MON.HLA")});
    const plain_run r = run_without_terminal(opt, "", 60000);
    chmod(dir.file("closed").c_str(), 0755);
    EXPECT_NE(r.exit_code(), 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("ZIP not written: GP2MON.ZIP: Failure to create temporary file: access denied\r\n"),
              std::string::npos)
        << r.out << r.err;
}

// Ctrl-C at the console while a run without the form packs a big hotlap
// (the loop of the usage over many laps, stopped by the player): the
// packing stops, the run ends as Ctrl-C ends it, and no temporary file is
// left beside the archive.
TEST(WindowsBuild, CtrlCWhileARunWithoutTheFormPacksLeavesNoTemporaryFileUnderWine) {
    temp_dir dir;
    const std::string exe = copy_program(windows_program, dir.path(), "pitcard.exe");
    ASSERT_FALSE(exe.empty());
    ASSERT_TRUE(write_file(dir.file("BIG.HLA"), slow_to_pack(size_t(64) << 20)));
    const one_processor slow;
    pty_options opt = under_wine(exe, dir.path());
    opt.args.insert(opt.args.end(), {"--sheet", "--zip", "BIG.HLA"});
    pty_terminal t(opt);
    ASSERT_TRUE(t.wait_for([&] { return row_of(t, "Packing ZIP file ...") > 0; }, 60000)) << t.dump();
    t.send("\x03");
    // Ended by the system's own handler, whose status wine gives as 0.
    ASSERT_TRUE(t.wait_exit(60000)) << t.dump();
    EXPECT_EQ(row_of(t, "ZIP written"), 0) << t.dump();
    EXPECT_FALSE(file_exists(dir.file("BIG.ZIP")));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().find(".new-") != std::string::npos)
            left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << t.dump();
}
