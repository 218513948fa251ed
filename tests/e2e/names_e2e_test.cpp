// The names a player types, pastes and picks, in a real terminal: keys sent
// in one burst all land, F2 lists the folder the field names and the pick
// stays in it, the lap time comes from the file's own name, a quoted name
// loses its quotes, and a name that cannot be a lap gets no Pitcard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pitcard_e2e.h"

namespace {

using key_bytes::down;
using key_bytes::enter;
using key_bytes::esc;

struct NamesE2E : ::testing::Test {
    pitcard_session s;
    void SetUp() override { ASSERT_TRUE(s.ready()); }

    bool put(const std::string& name, const std::string& bytes = "lap") const {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(s.dir().file(name)).parent_path(), ec);
        return write_file(s.dir().file(name), bytes);
    }

    // The names of the files in the session's folder and below, the program
    // and its settings aside.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(s.dir().path())) {
            const std::string p = e.path().string();
            if (e.is_regular_file() && p != s.program() && p != s.settings_file())
                out.push_back(p.substr(s.dir().path().size() + 1));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    plain_run sheet(const std::vector<std::string>& names) {
        pty_options o;
        o.program = s.program();
        o.args = {"--sheet"};
        o.args.insert(o.args.end(), names.begin(), names.end());
        o.cwd = s.dir().path();
        return run_without_terminal(o);
    }
};

// The text field at row is being edited.
bool text_field_active(const pty_terminal& t, int row) {
    return t.attr(25, row) == 112 && t.cursor_visible() && t.cursor_row() == row;
}

// The circuit is being chosen.
bool circuit_active(const pty_terminal& t) { return t.attr(16, 7) == 112 && !t.cursor_visible(); }

// The selector's box is up and its list shows a name.
bool selector_listing(const pty_terminal& t) { return t.cp437(29, 8) == 201 && !t.cursor_visible(); }

// What a field shows, blanks at its end cut.
std::string field(const pty_terminal& t, int row) {
    std::string text = t.text(25, row, 50);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// From wherever the form stands: Enter on to the Pitcard prompt, the
// answers to it and to the ZIP prompt, no other hotlap, and the run's end
// with status.
::testing::AssertionResult end_run(pty_terminal& t, const char* pitcard, const char* zip, int status) {
    if (!reach_prompt(t, sheet_prompt)) return ::testing::AssertionFailure() << "no Pitcard prompt\n" << t.dump();
    if (!answer_prompt(t, pitcard, zip_prompt) || !answer_prompt(t, zip, another_prompt))
        return ::testing::AssertionFailure() << "the prompts\n" << t.dump();
    t.send("n");
    if (!t.wait_exit()) return ::testing::AssertionFailure() << "no end\n" << t.dump();
    if (t.exit_code() != status) return ::testing::AssertionFailure() << "status " << t.exit_code() << "\n" << t.dump();
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(NamesE2E, KeysSentInOneBurstAllLand) {
    pty_terminal& t = s.start();
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && text_field_active(t, 4); })) << t.dump();
    // A paste or a script: both names and their Enters in one write, before
    // the second field is drawn.
    t.send("A.HLA\rB.CSA\r");
    ASSERT_TRUE(wait_settled(t, [&] { return circuit_active(t); })) << t.dump();
    EXPECT_EQ(field(t, 4), "A.HLA");
    EXPECT_EQ(field(t, 5), "B.CSA");
    EXPECT_EQ(t.text(16, 7, 15), "Circuit: Brazil");
}

// A folder of hot laps named as the game names them: F2 on the field that
// names one lists that folder, and Down, Enter picks the next lap by its
// row; the pick keeps the folder, and circuit and lap time come from the
// picked file's own name, not from its folders (the game's is named GP2).
TEST_F(NamesE2E, AFolderOfGameNamedLapsPicksTheIntendedLapByItsRow) {
    for (const char* name :
         {"GP2/LAPS/GP2MON1_23_456.HLD", "GP2/LAPS/GP2MON1_24_456.HLD", "GP2/LAPS/GP2MON1_25_456.HLD"})
        ASSERT_TRUE(put(name));
    ASSERT_TRUE(put("GP2/LAPS/SETUP.CSD", std::string(84, '\x07')));
    pty_terminal& t = s.start({"GP2/LAPS/GP2MON1_23_456.HLD"});
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && text_field_active(t, 4); })) << t.dump();

    // Three laps on the first three rows (however wide the list shows
    // them), the setup left out by the row's pattern.
    t.send(key_bytes::f2);
    ASSERT_TRUE(wait_settled(t, [&] { return selector_listing(t) && t.text(33, 11, 7) == "GP2MON1"; })) << t.dump();
    EXPECT_EQ(t.text(33, 12, 7), "GP2MON1");
    EXPECT_EQ(t.text(33, 13, 7), "GP2MON1");
    EXPECT_EQ(t.text(33, 14, 7), "       ");
    t.send(down);
    ASSERT_TRUE(wait_settled(t, [&] { return t.attr(33, 12) != t.attr(33, 11); })) << t.dump();
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 5); })) << t.dump();
    EXPECT_EQ(field(t, 4), "GP2/LAPS/GP2MON1_24_456.HLD");

    // The setup row lists the folder its text names the same way.
    t.send("GP2/LAPS/");
    ASSERT_TRUE(wait_settled(t, [&] { return t.cursor_col() == 34; })) << t.dump();
    t.send(key_bytes::f2);
    ASSERT_TRUE(wait_settled(t, [&] { return selector_listing(t) && t.text(33, 11, 9) == "SETUP.CSD"; })) << t.dump();
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return circuit_active(t); })) << t.dump();
    EXPECT_EQ(field(t, 5), "GP2/LAPS/SETUP.CSD");
    EXPECT_EQ(t.text(16, 7, 15), "Circuit: Monaco");
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 8); })) << t.dump();
    EXPECT_EQ(t.text(25, 8, 12), "1:24.456    ");

    ASSERT_TRUE(end_run(t, "y", "n", 0));
    const std::string pitcard = read_file(s.dir().file("GP2/LAPS/GP2MON1_24_456.HTD"));
    EXPECT_EQ(pitcard.rfind("Grand Prix 2 - Pitcard for GP2MON1_24_456.HLD\r\n", 0), 0u) << pitcard;
    EXPECT_NE(pitcard.find("\r\nLaptime: 1:24.456\r\n"), std::string::npos) << pitcard;
}

// Pasted with quotes, as a file manager copies a path and a terminal's drag
// and drop gives it: taken without them, so circuit, lap time, Pitcard and
// ZIP come from the file itself.
TEST_F(NamesE2E, AQuotedNameIsTakenWithoutItsQuotes) {
    ASSERT_TRUE(put("GP2 laps/GP2BRA1_18_532.HLA"));
    pty_terminal& t = s.start();
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && text_field_active(t, 4); })) << t.dump();
    t.send("'GP2 laps/GP2BRA1_18_532.HLA'");
    ASSERT_TRUE(wait_settled(t, [&] { return t.cursor_col() == 25 + 29; })) << t.dump();
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 5); })) << t.dump();
    EXPECT_EQ(field(t, 4), "GP2 laps/GP2BRA1_18_532.HLA");
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return circuit_active(t); })) << t.dump();
    EXPECT_EQ(t.text(16, 7, 15), "Circuit: Brazil");
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 8); })) << t.dump();
    EXPECT_EQ(t.text(25, 8, 8), "1:18.532");
    ASSERT_TRUE(end_run(t, "y", "y", 0));
    EXPECT_EQ(files(), (std::vector<std::string>{"GP2 laps/GP2BRA1_18_532.HLA", "GP2 laps/GP2BRA1_18_532.HTA",
                                                 "GP2BRA1_18_532.ZIP"}));

    // The command line's names alike, in either mode.
    const plain_run r = sheet({"\"GP2 laps/GP2BRA1_18_532.HLA\""});
    EXPECT_EQ(r.exit_code(), 0) << r.err;
    EXPECT_EQ(r.out, "Pitcard written: GP2 laps/GP2BRA1_18_532.HTA (no setup given)\n");
}

// A pattern left in the name (the selector left with Esc) gives no Pitcard
// and no ZIP in the form, as --sheet refuses it; and --sheet writes nothing
// for a name whose Pitcard would stand in another folder, or for a hotlap
// that is not there.
TEST_F(NamesE2E, ANameThatCannotBeALapGetsNoPitcardAndSaysWhy) {
    ASSERT_TRUE(put("sel/A1.HLA"));
    pty_terminal& t = s.start({"sel/A*"});
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && text_field_active(t, 4); })) << t.dump();
    t.send(enter);  // the pattern opens the selector
    ASSERT_TRUE(wait_settled(t, [&] { return selector_listing(t); })) << t.dump();
    t.send(esc);  // left as it was
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 4); })) << t.dump();
    t.send(esc);  // and the field too
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 5); })) << t.dump();
    EXPECT_EQ(field(t, 4), "sel/A*");
    ASSERT_TRUE(end_run(t, "y", "y", 1));
    for (const auto& [row, line] :
         {std::pair{3, "Pitcard not written: sel/A*: the hotlap's name is a pattern, not one file"},
          std::pair{4, "ZIP not written: sel/A*: the hotlap's name is a pattern, not one file"}})
        EXPECT_EQ(t.text(1, row, int(std::strlen(line)) + 1), std::string(line) + " ") << t.dump();
    EXPECT_EQ(files(), std::vector<std::string>{"sel/A1.HLA"});

    ASSERT_TRUE(put("d/x"));
    const struct {
        const char* hotlap;
        const char* err;
    } cases[] = {
        {"d/x", "Pitcard not written: d/x: the hotlap's file name is too short to name a Pitcard beside it\n"},
        {"NOLAP.HLA", "Pitcard not written: NOLAP.HTA: hotlap NOLAP.HLA: No such file or directory\n"},
        {"sel", "Pitcard not written: sTl: hotlap sel: not a regular file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hotlap);
        const plain_run r = sheet({"--zip", c.hotlap});
        EXPECT_EQ(r.exit_code(), 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"d/x", "sel/A1.HLA"}));
}

// Names as long and in what script the system allows, by full path on the
// command line: the Pitcard beside the hotlap, the ZIP in the current
// folder with the entries' names exact, in the form and in --sheet alike.
// The form saves the long name, and the next run, given no name, finds it.
TEST_F(NamesE2E, LongAndForeignPathsWorkInBothModes) {
    // clang-format off
    const struct {
        const char* what;
        std::string folder, base;
    } cases[] = {
        {"81 characters", "Grand Prix 2 Hot Laps/Season 2026 Championship/Round 01 Brazil/", "GP2BRA1_18_532"},
        {"Cyrillic and Polish", "\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3\xd0\xb8/", "GP2 \xc5\x81\xc3\xb3" "d\xc5\xba 1_18_532"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(put(c.folder + c.base + ".HLA"));
        const std::string hotlap = s.dir().file(c.folder + c.base + ".HLA");
        const std::string pitcard = s.dir().file(c.folder + c.base + ".HTA");
        const std::string zip = s.dir().file(c.base + ".ZIP");
        const std::string heading = "Grand Prix 2 - Pitcard for ";

        const plain_run r = sheet({"--zip", hotlap});
        EXPECT_EQ(r.exit_code(), 0) << r.err;
        EXPECT_EQ(r.out, "Pitcard written: " + pitcard + " (no setup given)\nZIP written: " + c.base + ".ZIP (" +
                             c.base + ".HLA, " + c.base + ".HTA)\n");
        EXPECT_EQ(read_file(pitcard).rfind(heading, 0), 0u);
        ASSERT_TRUE(file_exists(zip));
        std::remove(pitcard.c_str());
        std::remove(zip.c_str());

        pty_terminal& t = s.start({hotlap});
        ASSERT_TRUE(t.started()) << t.error();
        ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && text_field_active(t, 4); })) << t.dump();
        ASSERT_TRUE(end_run(t, "y", "y", 0));
        EXPECT_TRUE(file_exists(pitcard));
        EXPECT_TRUE(file_exists(zip));
        std::remove(pitcard.c_str());

        // The settings hold the name whole; the next run needs no word.
        pty_terminal& again = s.start();
        ASSERT_TRUE(again.started()) << again.error();
        ASSERT_TRUE(wait_settled(again, [&] { return main_screen_painted(again) && text_field_active(again, 4); }))
            << again.dump();
        ASSERT_TRUE(end_run(again, "y", "n", 0));
        EXPECT_TRUE(file_exists(pitcard));
        std::remove(pitcard.c_str());
        std::remove(zip.c_str());
    }
}

// Typed and pasted in the form, longer than the field shows: an 81-character
// path, a 100-character quoted paste (as "Copy as path" gives it), and a
// driver's name of the 59 characters the Pitcard holds. The Pitcard lands
// beside the path, the ZIP in the current folder.
TEST_F(NamesE2E, LongNamesTypedInTheFormAreTakenWhole) {
    const std::string eighty_one = "Grand Prix 2 Hot Laps/Season 2026 Championship/Round 01 Brazil/GP2BRA1_18_532.HLA";
    const std::string ninety_eight =
        "Grand Prix 2 Hot Laps/Season 2026 Championship/Round 02 Pacific qualifying laps/GP2PAC1_20_000.HLB";
    ASSERT_EQ(eighty_one.size(), 81u);
    ASSERT_EQ(ninety_eight.size(), 98u);
    const std::string driver(59, 'D');
    for (const std::string& typed : {eighty_one, "\"" + ninety_eight + "\""}) {
        const std::string path = typed[0] == '"' ? ninety_eight : eighty_one;
        SCOPED_TRACE(typed);
        ASSERT_TRUE(put(path));
        pty_terminal& t = s.start();
        ASSERT_TRUE(t.started()) << t.error();
        ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && text_field_active(t, 4); })) << t.dump();
        t.send("\x19");  // Ctrl-Y first: the last run's name is in the field
        ASSERT_TRUE(wait_settled(t, [&] { return field(t, 4).empty(); })) << t.dump();
        t.send(typed);
        t.send(enter);
        ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 5); })) << t.dump();
        t.send(std::string(8, '\r'));  // on to the driver's row
        ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 16); })) << t.dump();
        t.send(driver);
        ASSERT_TRUE(end_run(t, "y", "y", 0));
        const std::string dot = path.substr(0, path.size() - 2);
        const std::string pitcard = read_file(s.dir().file(dot + "T" + path.substr(path.size() - 1)));
        EXPECT_NE(pitcard.find("\r\nDriver: " + driver + "\r\n"), std::string::npos) << pitcard;
        const std::string base = path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 5);
        EXPECT_TRUE(file_exists(s.dir().file(base + ".ZIP")));
    }
}

// Every name F2 lists gives its Pitcard when it is picked: Polish, a name
// of 95 characters, Cyrillic, Chinese, each beside the lap under its exact
// name.
TEST_F(NamesE2E, EachForeignOrLongNamePickedWithF2GivesItsPitcard) {
    // In the list's order.
    // clang-format off
    const std::string names[] = {
        "GP2 \xc5\x81\xc3\xb3" "d\xc5\xba 1_18_532",
        "GP2BRA1_18_532 " + std::string(76, 'x'),
        "\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3\xd0\xb8 1_18_532",
        "\xe6\xbc\xa2\xe5\xad\x97 1_18_532",
    };
    // clang-format on
    for (const std::string& n : names) ASSERT_TRUE(put("laps/" + n + ".HLA"));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        pty_terminal& t = s.start({"laps/"});
        ASSERT_TRUE(t.started()) << t.error();
        ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && text_field_active(t, 4); })) << t.dump();
        t.send(key_bytes::f2);
        ASSERT_TRUE(wait_settled(t, [&] { return t.cp437(1, 8) == 201 && !t.cursor_visible(); })) << t.dump();
        for (int k = 0; k < i; ++k) t.send(down);
        ASSERT_TRUE(wait_settled(t, [&] { return i == 0 || t.attr(5, 11 + i) != t.attr(5, 10 + i); })) << t.dump();
        t.send(enter);
        ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 5); })) << t.dump();
        ASSERT_TRUE(end_run(t, "y", "n", 0));
        EXPECT_TRUE(file_exists(s.dir().file("laps/" + names[i] + ".HTA")));
    }
    EXPECT_EQ(files().size(), 8u);
}
