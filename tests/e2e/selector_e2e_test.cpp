// The file selector in a real terminal, opened with F2 from the form's two
// file-name rows: the box over the main screen, the list in name order, the
// highlight and thumb moving, the pick landing in the field, "No Files."
// closed by an arrow key, and the cells under the box put back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pitcard_e2e.h"

namespace {

// A field being edited: its first cell in black on light grey, the cursor
// shown on its row.
bool field_active(const pty_terminal& t, int row) {
    return t.attr(25, row) == 112 && t.cursor_visible() && t.cursor_row() == row;
}

using cells = std::vector<std::pair<int, int>>;
cells under_box(const pty_terminal& t) { return t.block(29, 8, 51, 24); }

// The box is up with its title and the thumb on thumb_row.
bool box_shown(const pty_terminal& t, const char* title, int thumb_row) {
    return t.cp437(29, 8) == 201 && t.attr(29, 8) == 56 && t.text(32, 9, int(std::strlen(title))) == title &&
           t.attr(32, 9) == 63 && t.cp437(49, thumb_row) == 219 && !t.cursor_visible();
}

}  // namespace

TEST(SelectorE2E, PicksAHotlapFromTheBox) {
    pitcard_session s;
    ASSERT_TRUE(s.ready());
    for (const char* name : {"LAP2.HLB", "lap1.hla", "caf\xc3\xa9.HLC", "SETUP.CSA", ".HIDDEN.HLA"})
        ASSERT_TRUE(write_file(s.dir().file(name), "x"));
    std::filesystem::create_directory(s.dir().file("FOLDER.HLA"));

    pty_terminal& t = s.start();
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && field_active(t, 4); })) << t.dump();
    const cells before = under_box(t);

    t.send(key_bytes::f2);
    ASSERT_TRUE(wait_settled(t, [&] { return box_shown(t, "Hotlap Files", 12); })) << t.dump();
    // Name order, letter case aside; the accented name shown in code page 437.
    EXPECT_EQ(t.text_cp437(32, 11, 16), " caf\x82.HLC       ");
    EXPECT_EQ(t.text_cp437(32, 12, 16), " lap1.hla       ");
    EXPECT_EQ(t.text_cp437(32, 13, 16), " LAP2.HLB       ");
    EXPECT_EQ(t.text_cp437(32, 14, 16), std::string(16, ' '));
    EXPECT_EQ(t.attr(32, 11), 7);
    EXPECT_EQ(t.attr(47, 11), 7);
    EXPECT_EQ(t.attr(32, 12), 48);
    EXPECT_EQ(t.attr(48, 11), 48);
    EXPECT_EQ(t.ch(49, 11), U'\u2191');  // the arrows of code page 437 bytes 24 and 25
    EXPECT_EQ(t.ch(49, 22), U'\u2193');

    t.send(key_bytes::down);
    t.send("s");
    ASSERT_TRUE(wait_settled(t, [&] { return t.attr(32, 13) == 7 && t.cp437(49, 21) == 219; })) << t.dump();
    EXPECT_EQ(t.attr(32, 11), 48);
    EXPECT_EQ(t.attr(32, 12), 48);
    EXPECT_EQ(t.cp437(49, 12), 176);

    t.send(key_bytes::enter);
    // The pick ends the hotlap field; the setup field is next.
    ASSERT_TRUE(wait_settled(t, [&] { return field_active(t, 5); })) << t.dump();
    EXPECT_EQ(t.text(25, 4, 9), "LAP2.HLB ");
    EXPECT_EQ(under_box(t), before);
}

TEST(SelectorE2E, NoFilesClosesOnAnArrowKeyAndPutsTheScreenBack) {
    pitcard_session s;
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(write_file(s.dir().file("LAP1.HLA"), "x"));

    pty_terminal& t = s.start({"LAP1.HLA"});
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && field_active(t, 4); })) << t.dump();
    t.send(key_bytes::enter);
    ASSERT_TRUE(wait_settled(t, [&] { return field_active(t, 5); })) << t.dump();
    const cells before = under_box(t);

    t.send(key_bytes::f2);
    ASSERT_TRUE(wait_settled(t, [&] { return t.text(33, 11, 9) == "No Files."; })) << t.dump();
    EXPECT_EQ(t.text(32, 9, 11), "Setup Files");
    EXPECT_EQ(t.attr(33, 11), 52);
    EXPECT_FALSE(t.cursor_visible());

    t.send(key_bytes::up);
    ASSERT_TRUE(wait_settled(t, [&] { return field_active(t, 5); })) << t.dump();
    EXPECT_EQ(under_box(t), before);
    EXPECT_EQ(t.text(25, 5, 10), std::string(10, ' '));  // nothing picked
    // The arrow closed the box and went no further: the field is still
    // being edited and takes the next key.
    t.send("X");
    ASSERT_TRUE(wait_settled(t, [&] { return t.text(25, 5, 1) == "X"; })) << t.dump();
}

// Laps named as the game names them differ only in their digits: each is
// shown whole in a box grown to the longest name, the one picked by its row
// is the one in the field, and the screen under the box comes back.
TEST(SelectorE2E, GameNamedLapsArePickedByTheirRow) {
    pitcard_session s;
    ASSERT_TRUE(s.ready());
    const std::vector<std::string> laps{"GP2MON1_23_456.HLD", "GP2MON1_24_456.HLD", "GP2MON1_25_456.HLD",
                                        "GP2MON1_26_456_WET_QUALIFYING.HLD"};
    for (const std::string& name : laps) ASSERT_TRUE(write_file(s.dir().file(name), "x"));

    pty_terminal& t = s.start();
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && field_active(t, 4); })) << t.dump();
    const cells before = t.block(1, 1, 80, 25);

    t.send(key_bytes::f2);
    // 33 characters: the box runs from column 29 to 69, the bar in 67, its
    // thumb at the top.
    ASSERT_TRUE(wait_settled(t, [&] { return t.cp437(69, 8) == 187 && t.cp437(67, 12) == 219; })) << t.dump();
    for (size_t k = 0; k < laps.size(); ++k) {
        std::string line = " " + laps[k];
        line.resize(35, ' ');
        EXPECT_EQ(t.text(32, 11 + int(k), 35), line) << k;
        EXPECT_EQ(t.attr(65, 11 + int(k)), k == 0 ? 7 : 48) << k;
    }
    EXPECT_EQ(t.cp437(70, 8), before[size_t(7 * 80 + 69)].first);  // the main screen beside the box

    t.send(key_bytes::down);
    ASSERT_TRUE(wait_settled(t, [&] { return t.attr(33, 12) == 7; })) << t.dump();
    t.send(key_bytes::enter);
    ASSERT_TRUE(wait_settled(t, [&] { return field_active(t, 5); })) << t.dump();
    EXPECT_EQ(t.text(25, 4, 19), "GP2MON1_24_456.HLD ");
    // Everything under the box is back; only the field shows the pick.
    const cells after = t.block(1, 1, 80, 25);
    for (int row = 8; row <= 24; ++row)
        for (int col = 29; col <= 69; ++col) {
            const size_t i = size_t((row - 1) * 80 + col - 1);
            EXPECT_EQ(after[i], before[i]) << col << "," << row;
        }

    // (Its lap time and Pitcard: NamesE2E.AFolderOfGameNamedLapsPicksTheIntendedLapByItsRow.)
    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    EXPECT_EQ(t.text(25, 8, 8), "1:24.456");
    ASSERT_TRUE(finish_run(t)) << t.dump();
}
