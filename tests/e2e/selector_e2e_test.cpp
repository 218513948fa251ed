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
