/*
 * Runs the console calls for windows, text, line moves, screen blocks and keys against a headless
 * console, then checks the resulting cells, attributes and cursor. Each test creates its
 * headless_console before its first console call. Places passed to the calls count from 1, while
 * cursor_col and cursor_row count from 0, so expected cursor values are one lower. Several tests
 * set a small window, act in it, and go back to the full 80 by 25 window before looking at the
 * cells around it.
 */
#include <gtest/gtest.h>

#include "console/conio.h"
#include "support/headless_backend.h"

TEST(Conio, GotoxyIsRelativeToTheWindowAndIgnoresPlacesOutsideIt) {
    headless_console con;
    window(25, 4, 75, 21);
    gotoxy(1, 1);
    // Window column 1 is screen column 25, which is 24 counted from 0; row 1 is screen row 4, so
    // 3.
    EXPECT_EQ(console_screen().cursor_col, 24);
    EXPECT_EQ(console_screen().cursor_row, 3);
    gotoxy(52, 1);  // one past the window's right edge: the cursor stays
    EXPECT_EQ(console_screen().cursor_col, 24);
    // The window's last place: 75 - 25 + 1 = 51 columns and 21 - 4 + 1 = 18 rows.
    gotoxy(51, 18);
    EXPECT_EQ(console_screen().cursor_col, 74);
    EXPECT_EQ(console_screen().cursor_row, 20);
}

TEST(Conio, ClrscrFillsOnlyTheWindowInTheCurrentAttribute) {
    headless_console con;
    textattr(7);
    cprintf("%s", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
    textattr(31);
    window(25, 4, 75, 21);
    clrscr();
    window(1, 1, 80, 25);
    // Two opposite corners inside the window, then the cells just outside them, which must keep
    // the fresh screen's blank in attribute 7.
    EXPECT_EQ(cell_at(25, 4), (cell{' ', 31}));
    EXPECT_EQ(cell_at(75, 21), (cell{' ', 31}));
    EXPECT_EQ(cell_at(24, 4), (cell{' ', 7}));
    EXPECT_EQ(cell_at(76, 21), (cell{' ', 7}));
    EXPECT_EQ(cell_at(1, 1), (cell{'X', 7}));
}

TEST(Conio, CprintfWritesAtTheCursorAndWrapsAtTheWindowEdge) {
    headless_console con;
    textattr(112);
    gotoxy(3, 2);
    // The precision cuts both texts: 5 + 1 + 1 + 15 + 1 = 23 characters.
    EXPECT_EQ(cprintf("%-*.*s|%c%-15.15s|", 5, 5, "abcdefgh", ' ', "a_long_file_name.HLA"), 23);
    EXPECT_EQ(screen_text(3, 2, 23), "abcde| a_long_file_nam|");
    EXPECT_EQ(cell_at(3, 2).attr, 112);
    // 23 characters from column 3 leave the cursor at column 26, which is 25 counted from 0.
    EXPECT_EQ(console_screen().cursor_col, 25);

    window(10, 5, 14, 6);
    textattr(30);
    // No gotoxy comes first: the text is expected at the window's top left, where window() must
    // have put the cursor. Five columns fit, so "67" wraps to the next row.
    cprintf("%s", "1234567");
    window(1, 1, 80, 25);
    EXPECT_EQ(screen_text(10, 5, 5), "12345");
    EXPECT_EQ(screen_text(10, 6, 5), "67   ");
    EXPECT_EQ(cell_at(15, 5).attr, 7);  // nothing past the right edge
}

TEST(Conio, InslineAndDellineMoveOnlyTheWindowsLines) {
    headless_console con;
    for (int r = 1; r <= 25; ++r) {
        gotoxy(1, r);
        // Columns 5-9 of each row hold its second digit, "-" and "row", so a moved piece shows
        // which row it came from, while the "0" in column 4 never moves.
        cprintf("row%02d-row%02d-row%02d", r, r, r);
    }
    textattr(48);
    window(5, 3, 9, 6);  // columns 5-9, rows 3-6
    gotoxy(1, 2);        // screen row 4
    insline();
    window(1, 1, 80, 25);
    EXPECT_EQ(screen_text(1, 4, 12), "row0     04-");
    EXPECT_EQ(cell_at(5, 4).attr, 48);
    EXPECT_EQ(screen_text(4, 5, 6), "04-row");  // row 4 moved down
    EXPECT_EQ(screen_text(4, 6, 6), "05-row");  // row 5 moved down; column 4 stays
    EXPECT_EQ(screen_text(4, 7, 6), "07-row");  // below the window: untouched

    window(5, 3, 9, 6);
    gotoxy(1, 1);  // screen row 3
    delline();
    window(1, 1, 80, 25);
    EXPECT_EQ(screen_text(5, 3, 5), "     ");
    // The piece of row 4 that insline pushed down to row 5 is back, and the window's last line,
    // row 6, is blank in the current attribute.
    EXPECT_EQ(screen_text(4, 4, 6), "04-row");
    EXPECT_EQ(screen_text(5, 6, 5), "     ");
    EXPECT_EQ(cell_at(5, 6).attr, 48);
    EXPECT_EQ(screen_text(1, 3, 4), "row0");
}

TEST(Conio, GettextPuttextRoundTripAndRejectRectanglesOffTheScreen) {
    headless_console con;
    textattr(0x4F);
    gotoxy(29, 8);
    cprintf("box");
    // 51 - 29 + 1 = 23 columns by 24 - 8 + 1 = 17 rows, two bytes a cell: the character, then its
    // attribute.
    uint8_t saved[23 * 17 * 2];
    ASSERT_EQ(gettext(29, 8, 51, 24, saved), 1);
    EXPECT_EQ(saved[0], 'b');
    EXPECT_EQ(saved[1], 0x4F);
    const auto before = screen_block(1, 1, 80, 25);
    textattr(7);
    window(1, 1, 80, 25);
    clrscr();
    ASSERT_EQ(puttext(29, 8, 51, 24, saved), 1);
    EXPECT_EQ(screen_block(1, 1, 80, 25), before);
    // Column 0 lies left of the screen, 81 right of it, and the last rectangle ends before it
    // starts; each is refused with 0.
    EXPECT_EQ(gettext(0, 1, 10, 1, saved), 0);
    EXPECT_EQ(puttext(70, 1, 81, 1, saved), 0);
    EXPECT_EQ(puttext(10, 5, 9, 5, saved), 0);
}

TEST(Conio, GetchDeliversAnExtendedKeyAsZeroThenItsScanCode) {
    headless_console con;
    EXPECT_FALSE(kbhit());  // a scripted key is pressed only when awaited
    // 256 + 72 is an extended key with scan code 72. It takes two reads, so these three entries
    // give four: 'a', 0, 72 and 200.
    con.keys().push_ahead({'a', 256 + 72, 200});
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 72);
    EXPECT_EQ(getch(), 200);  // characters above 127 are not sign-extended
    EXPECT_FALSE(kbhit());
}
