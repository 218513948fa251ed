/*
 * Runs the help box against a headless console and checks its picture and cursor handling. Each
 * test installs an on_wait handler, queues a key, then calls show_help, so the expectations look
 * at the screen while the box is still up.
 */
#include <gtest/gtest.h>

#include "console/conio.h"
#include "driver/help_box.h"
#include "support/headless_backend.h"
#include "widgets/key_reader.h"

namespace {

struct HelpBox : ::testing::Test {
    headless_console con;
};

}  // namespace

TEST_F(HelpBox, HelpBoxPictureStandsWhereItBelongs) {
    con.keys().on_wait = [](const screen_model&) {
        EXPECT_EQ(cell_at(16, 4), (cell{201, 79}));
        EXPECT_EQ(cell_at(64, 21), (cell{188, 79}));
        EXPECT_EQ(cell_at(17, 5), (cell{' ', 76}));
        EXPECT_EQ(screen_text(22, 5, 36), "\"HotLap Drivers shouldn't need help\"");
        EXPECT_EQ(screen_text(34, 6, 13), "PITCARD v1.00");
        EXPECT_EQ(screen_text(19, 17, 36), "F2 - File Selector (future versions)");
        EXPECT_EQ(cell_at(19, 17).attr, 78);
        // The text starts at column 19, so column 24 is the F of "File"; attribute 79 lasts
        // through the space at 37, and 71 starts at the parenthesis.
        EXPECT_EQ(cell_at(24, 17).attr, 79);
        EXPECT_EQ(cell_at(37, 17).attr, 79);
        EXPECT_EQ(cell_at(38, 17).attr, 71);
        EXPECT_EQ(screen_text(19, 19, 26), ", & . - also Cycle options");
        EXPECT_EQ(cell_at(27, 19).attr, 79);
        EXPECT_EQ(screen_text(19, 20, 26), "F7 - This should be OFF :)");
    };
    // Queued before the call because show_help waits for a key before returning.
    con.keys().push(' ');
    show_help(false);
}

TEST_F(HelpBox, HelpBoxHidesAndRestoresTheCursorOnlyWhenTheFormShowsIt) {
    set_cursor('B');
    con.keys().on_wait = [](const screen_model& m) { EXPECT_TRUE(m.cursor_visible()); };
    con.keys().push(' ');
    show_help(false);
    EXPECT_EQ(console_screen().cursor_start, 4);  // untouched

    // The block cursor is still set here, so a start of 6 afterwards can't be left over from
    // before.
    con.keys().on_wait = [](const screen_model& m) { EXPECT_FALSE(m.cursor_visible()); };
    con.keys().push(' ');
    show_help(true);
    EXPECT_EQ(console_screen().cursor_start, 6);  // the underline, not the block
    EXPECT_EQ(console_screen().cursor_end, 7);
}
