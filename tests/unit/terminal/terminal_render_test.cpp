/*
 * Checks the functions that turn a DOS attribute or character byte into what a terminal can show.
 * Hand-picked rows fix the exact results, and sweeps over whole ranges catch clashes and gaps
 * between those rows. The tests share no state, so their order does not matter.
 */
#include "terminal/terminal_render.h"

#include <gtest/gtest.h>

#include <set>

// Bits 0 and 2 of the colour change places, while green (bit 1) and bright (bit 3) stay: 3 is 011
// and becomes 110, 6, so 11 becomes 14.
TEST(TerminalColour, RedAndBlueTradePlaces) {
    // DOS order: black blue green cyan red magenta brown grey, then bright.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(terminal_colour(dos), expected[dos]) << dos;
}

// The low four bits give the foreground, bits 4 to 6 the background. With eight colours the bright
// bit moves into bold: 0x6E has foreground 14, which maps to 11 and then shows as 3 with bold.
TEST(AttrLook, AttributeToColours) {
    struct row {
        int attr;
        colour_mode mode;
        int fg, bg;
        bool bold, reverse;
    } rows[] = {
        {0x1F, colour_mode::sixteen, 15, 4, false, false},  // white on blue
        {0x4F, colour_mode::sixteen, 15, 1, false, false},  // white on red
        {0x3E, colour_mode::sixteen, 11, 6, false, false},  // yellow on cyan
        {0x07, colour_mode::sixteen, 7, 0, false, false},
        {0x9C, colour_mode::sixteen, 9, 4, false, false},   // blink bit ignored
        {0x1F, colour_mode::eight, 7, 4, true, false},      // bright as bold
        {0x6E, colour_mode::eight, 3, 3, true, false},      // yellow on brown
        {0x08, colour_mode::eight, 0, 0, true, false},      // dark grey
        {0x07, colour_mode::none, -1, -1, false, false},
        {0x1F, colour_mode::none, -1, -1, true, false},
        {0x70, colour_mode::none, -1, -1, false, true},     // light background: reverse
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

TEST(AttrLook, EachAttributeItsOwnColoursBlinkAside) {
    std::set<std::pair<int, int>> sixteen, eight;
    for (int a = 0; a < 128; ++a) {
        const cell_look l = attr_look(uint8_t(a), colour_mode::sixteen);
        const cell_look blinking = attr_look(uint8_t(a | 0x80), colour_mode::sixteen);
        EXPECT_EQ(blinking.fg, l.fg);
        EXPECT_EQ(blinking.bg, l.bg);
        sixteen.insert({l.fg, l.bg});
        const cell_look e = attr_look(uint8_t(a), colour_mode::eight);
        // Bold is folded into the foreground number, so 0x66 gives 6 and 0x6E gives 7 on the same
        // background.
        eight.insert({e.fg * 2 + e.bold, e.bg});
    }
    EXPECT_EQ(sixteen.size(), 128u);
    EXPECT_EQ(eight.size(), 128u);  // bold tells the bright half apart
}

TEST(AsciiGlyph, PlainStandIns) {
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
    for (const auto& r : rows) EXPECT_EQ(ascii_glyph(uint8_t(r.ch)), r.ascii) << r.ch;
    // Bytes without a row above must come out printable too.
    for (int ch = 0; ch < 256; ++ch) {
        const char a = ascii_glyph(uint8_t(ch));
        EXPECT_TRUE(a >= 32 && a < 127) << ch;  // never a control byte
    }
}
