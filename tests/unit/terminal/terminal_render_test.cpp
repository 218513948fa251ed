/*
 * Checks the steps that turn a DOS text screen into what a terminal can show, each as a plain call
 * on values with no painter and no output. Colours and glyphs are mapped a cell at a time; the row
 * count is then chosen from the terminal's size, and that count decides whether the model passes
 * through as it is or loses its second row. Cursor and scroll hints have to follow the cells in
 * that step, or a painter would move the wrong rows. Terminals too small for either get a wrapped
 * notice instead.
 */
#include "terminal/terminal_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

TEST(TerminalColour, RedAndBlueTradePlaces) {
    // DOS order: black blue green cyan red magenta brown grey, then bright.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    // The mapping swaps bits 0 and 2 and keeps bits 1 and 3: brown, 6 (binary 110), becomes 3
    // (011), while magenta, 5 (101), stays 5.
    for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(terminal_colour(dos), expected[dos]) << dos;
}

TEST(AttrLook, AttributeToColours) {
    struct row {
        // An int, so that a failure prints a number; a uint8_t would be streamed as a character.
        int attr;
        colour_mode mode;
        // -1 stands for no colour chosen, which differs from black, 0.
        int fg, bg;
        bool bold, reverse;
    } rows[] = {
        {0x1F, colour_mode::sixteen, 15, 4, false, false},  // white on blue
        {0x4F, colour_mode::sixteen, 15, 1, false, false},  // white on red
        {0x3E, colour_mode::sixteen, 11, 6, false, false},  // yellow on cyan
        {0x07, colour_mode::sixteen, 7, 0, false, false},
        {0x9C, colour_mode::sixteen, 9, 4, false, false},  // blink bit ignored
        {0x1F, colour_mode::eight, 7, 4, true, false},     // bright as bold
        {0x6E, colour_mode::eight, 3, 3, true, false},     // yellow on brown
        {0x08, colour_mode::eight, 0, 0, true, false},     // dark grey
        {0x07, colour_mode::none, -1, -1, false, false},
        {0x1F, colour_mode::none, -1, -1, true, false},
        {0x70, colour_mode::none, -1, -1, false, true},  // light background: reverse
        {0x30, colour_mode::none, -1, -1, false, true},
        {0x4F, colour_mode::none, -1, -1, true, false},
    };
    for (const auto& r : rows) {
        const cell_look l = attr_look(uint8_t(r.attr), r.mode);
        EXPECT_EQ(l.fg, r.fg) << r.attr;
        EXPECT_EQ(l.bg, r.bg) << r.attr;
        EXPECT_EQ(l.bold, r.bold) << r.attr;
        EXPECT_EQ(l.reverse, r.reverse) << r.attr;
    }
}

// With blink aside there are 16 foregrounds times 8 backgrounds, so 128 distinct looks; two
// attributes sharing a look would make the set smaller.
TEST(AttrLook, EachAttributeItsOwnColoursBlinkAside) {
    std::set<std::pair<int, int>> sixteen, eight;
    for (int a = 0; a < 128; ++a) {
        const cell_look l = attr_look(uint8_t(a), colour_mode::sixteen);
        const cell_look blinking = attr_look(uint8_t(a | 0x80), colour_mode::sixteen);
        EXPECT_EQ(blinking.fg, l.fg);
        EXPECT_EQ(blinking.bg, l.bg);
        sixteen.insert({l.fg, l.bg});
        const cell_look e = attr_look(uint8_t(a), colour_mode::eight);
        // Packs colour and bold into one number: black gives 0 and dark grey, the same colour in
        // bold, gives 1.
        eight.insert({e.fg * 2 + e.bold, e.bg});
    }
    EXPECT_EQ(sixteen.size(), 128u);
    EXPECT_EQ(eight.size(), 128u);  // bold tells the bright half apart
}

TEST(AsciiGlyph, PlainStandIns) {
    // clang-format off
    struct row {
        int ch;
        char ascii;
    } rows[] = {
        {'A', 'A'}, {'~', '~'}, {0, ' '},    {255, ' '},  // nbsp
        {196, '-'}, {205, '-'}, {179, '|'},  {186, '|'},  {218, '+'}, {201, '+'}, {188, '+'}, {197, '+'},
        {176, '.'}, {177, ':'}, {178, '#'},  {219, '#'},  {220, '#'}, {223, '#'},
        {24, '^'},  {25, 'v'},  {26, '>'},   {27, '<'},   {30, '^'},  {31, 'v'},  {16, '>'},  {17, '<'},
        {130, 'e'}, {128, 'C'}, {154, 'U'},  {164, 'n'},  {225, 'B'}, {248, 'o'}, {127, '^'},
    };
    // clang-format on
    for (const auto& r : rows) EXPECT_EQ(ascii_glyph(uint8_t(r.ch)), r.ascii) << r.ch;
    // The table above samples the code page; this sweep covers the codes it leaves out.
    for (int ch = 0; ch < 256; ++ch) {
        const char a = ascii_glyph(uint8_t(ch));
        EXPECT_TRUE(a >= 32 && a < 127) << ch;  // never a control byte
    }
}

// 0 means too small to show the screen at all. Width beyond 80 and height beyond 25 gain nothing.
TEST(ShownRows, TwentyFiveRowsOrMoreShowAllTwentyFourShowAllButRowTwo) {
    const struct {
        int rows, cols, shown;
    } cases[] = {{25, 80, 25}, {50, 132, 25}, {24, 80, 24}, {24, 200, 24}, {23, 80, 0}, {25, 79, 0}, {24, 79, 0}};
    for (const auto& c : cases) EXPECT_EQ(shown_rows(c.rows, c.cols), c.shown) << c.cols << "x" << c.rows;
}

namespace {

// Each row of its own letter, so a row moved or left out shows.
screen_model lettered_rows() {
    // Letters run from A to Y and attributes repeat every seven rows, so neighbouring rows differ
    // in both.
    screen_model m;
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) m.cells[r][c] = {uint8_t('A' + r), uint8_t(0x10 + r % 7)};
    return m;
}

}  // namespace

TEST(FittedScreen, RowTwoLeftOutAndTheRowsBelowOneUp) {
    const screen_model m = lettered_rows();
    EXPECT_EQ(std::memcmp(fitted_screen(m, 25).cells, m.cells, sizeof m.cells), 0);
    const screen_model f = fitted_screen(m, 24);
    EXPECT_EQ(f.cells[0][0].ch, 'A');
    for (int r = 1; r < 24; ++r)
        for (int c = 0; c < screen_cols; ++c) ASSERT_EQ(f.cells[r][c], m.cells[r + 1][c]) << r << "," << c;
    EXPECT_EQ(f.cells[24][0], (cell{' ', 7}));  // past the terminal's last row
}

// A cursor on the dropped row, index 1, stays at 1, where the old row 2 now stands; lower ones
// move up one. The 0x20 bit in the cursor start keeps it hidden.
TEST(FittedScreen, TheCursorAndTheScrollsMoveWithTheirRows) {
    const struct { int row, fitted_row; } cursors[] = {{0, 0}, {1, 1}, {2, 1}, {20, 19}, {24, 23}};
    for (const auto& c : cursors) {
        screen_model m = lettered_rows();
        m.cursor_row = c.row;
        m.cursor_col = 7;
        m.cursor_start = 0x26;
        const screen_model f = fitted_screen(m, 24);
        EXPECT_EQ(f.cursor_row, c.fitted_row) << c.row;
        EXPECT_EQ(f.cursor_col, 7);
        EXPECT_FALSE(f.cursor_visible());
    }

    // The selector's list (rows 11-21) and the help box's rows move up one;
    // a scroll reaching row 2 cannot be shown as one and is left to the cells.
    screen_model m = lettered_rows();
    m.add_scroll_hint({31, 10, 47, 20, -1});
    // Starts right below the dropped row, the highest top that still moves as a whole.
    m.add_scroll_hint({0, 2, 79, 24, 1});
    screen_model f = fitted_screen(m, 24);
    ASSERT_EQ(f.hint_count, 2);
    EXPECT_FALSE(f.hints_lost);
    EXPECT_EQ(f.hints[0].top, 9);
    EXPECT_EQ(f.hints[0].bottom, 19);
    EXPECT_EQ(f.hints[0].left, 31);
    EXPECT_EQ(f.hints[0].shift, -1);
    EXPECT_EQ(f.hints[1].top, 1);
    EXPECT_EQ(f.hints[1].bottom, 23);
    // One hint across the dropped row discards the two good ones as well, since replaying part of
    // a sequence would leave the wrong cells in place.
    m.add_scroll_hint({0, 0, 79, 5, 1});
    f = fitted_screen(m, 24);
    EXPECT_EQ(f.hint_count, 0);
    EXPECT_TRUE(f.hints_lost);
    m.clear_scroll_hints();
    // With no hints in the list, the flag alone must survive the fitting.
    m.hints_lost = true;
    EXPECT_TRUE(fitted_screen(m, 24).hints_lost);
}

TEST(SizeNotice, SaysWhatItNeedsWhatItIsAndHowToLeave) {
    const std::string text =
        "Pitcard needs a terminal of at least 80x24; this one is 60x20. Make the window larger, or press Ctrl-C to "
        "leave.";
    std::string joined;
    // Rows come first in the call, columns first in the text.
    for (const std::string& line : size_notice_lines(20, 60)) {
        EXPECT_LT(line.size(), 60u) << line;
        // Joining with single spaces restores the text only if each break replaces exactly one
        // space and no word is lost.
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, text);
    // Words stay whole on a narrow terminal; what does not fit the rows is cut.
    const std::vector<std::string> narrow = size_notice_lines(4, 20);
    ASSERT_EQ(narrow.size(), 4u);
    EXPECT_EQ(narrow[0], "Pitcard needs a");
    // Adding "least" would make exactly 20 characters, and lines stay shorter than the width.
    EXPECT_EQ(narrow[1], "terminal of at");
    EXPECT_EQ(narrow[3], "one is 20x4. Make");
}
