// The screen's cells as the Windows console takes them: glyphs, the 16
// colours, the changed rectangle, the cursor's size.
#include "terminal/windows_cells.h"

#include <gtest/gtest.h>

#include "dos/cp437.h"

namespace {

screen_model filled(uint8_t ch, uint8_t attr) {
    screen_model m;
    for (auto& row : m.cells)
        for (cell& c : row) c = cell{ch, attr};
    return m;
}

}  // namespace

TEST(ConsoleOutput, AttributeBitsAreTheConsolesColourBits) {
    // The console's colours are the PC's: blue 1, green 2, red 4, bright 8,
    // the background four bits up. Unlike a terminal's colour numbers,
    // nothing trades places.
    const struct {
        uint8_t attr;
        uint16_t expected;
        const char* what;
    } cases[] = {
        {0x01, 0x0001, "blue"},
        {0x04, 0x0004, "red"},
        {0x06, 0x0006, "brown: red and green"},
        {0x0E, 0x000E, "yellow: bright brown"},
        {0x1F, 0x001F, "white on blue (the form)"},
        {0x4F, 0x004F, "white on red (the help box)"},
        {0x70, 0x0070, "black on light grey"},
        {0x9E, 0x001E, "blink dropped: not a bright background"},
        {0xFF, 0x007F, "every bit but blink"},
    };
    for (const auto& c : cases) EXPECT_EQ(console_attributes(c.attr), c.expected) << c.what;
    for (int a = 0; a < 256; ++a) EXPECT_EQ(console_attributes(uint8_t(a)), a & 0x7F) << a;
}

TEST(ConsoleOutput, GlyphsComeFromTheSharedTable) {
    EXPECT_EQ(console_cell_of(cell{'A', 7}), (console_cell{u'A', 7}));
    EXPECT_EQ(console_cell_of(cell{0, 7}).glyph, u' ');
    EXPECT_EQ(console_cell_of(cell{1, 7}).glyph, u'\u263A');    // smiling face
    EXPECT_EQ(console_cell_of(cell{176, 7}).glyph, u'\u2591');  // light shade
    EXPECT_EQ(console_cell_of(cell{205, 7}).glyph, u'\u2550');  // double line
    EXPECT_EQ(console_cell_of(cell{130, 7}).glyph, u'\u00E9');
    for (int b = 0; b < 256; ++b) {
        ASSERT_LT(cp437_to_unicode[b], 0xD800u) << b;  // one UTF-16 unit each
        EXPECT_EQ(char32_t(console_cell_of(cell{uint8_t(b), 7}).glyph), cp437_to_unicode[b]) << b;
    }
}

TEST(ConsoleOutput, OnlyTheChangedRectangleIsWritten) {
    const screen_model before = filled(' ', 0x1F);

    // Nothing known on the console: every cell.
    console_patch all = changed_cells(before, nullptr);
    EXPECT_EQ(all.left, 0);
    EXPECT_EQ(all.top, 0);
    EXPECT_EQ(all.right, 79);
    EXPECT_EQ(all.bottom, 24);
    ASSERT_EQ(all.cells.size(), 80u * 25u);
    EXPECT_EQ(all.cells[0], (console_cell{u' ', 0x1F}));

    // Nothing changed: nothing to write.
    EXPECT_TRUE(changed_cells(before, before.cells).empty());

    // One character.
    screen_model one = before;
    one.cells[3][10] = cell{'x', 0x1F};
    console_patch p = changed_cells(one, before.cells);
    EXPECT_EQ(p.left, 10);
    EXPECT_EQ(p.right, 10);
    EXPECT_EQ(p.top, 3);
    EXPECT_EQ(p.bottom, 3);
    ASSERT_EQ(p.cells.size(), 1u);
    EXPECT_EQ(p.cells[0], (console_cell{u'x', 0x1F}));

    // An attribute alone counts; two far cells give the rectangle around
    // both, its cells row by row.
    screen_model two = before;
    two.cells[2][5].attr = 0x70;
    two.cells[20][70] = cell{205, 0x4F};
    p = changed_cells(two, before.cells);
    EXPECT_EQ(p.left, 5);
    EXPECT_EQ(p.right, 70);
    EXPECT_EQ(p.top, 2);
    EXPECT_EQ(p.bottom, 20);
    const size_t width = 66;
    ASSERT_EQ(p.cells.size(), width * 19);
    EXPECT_EQ(p.cells[0], (console_cell{u' ', 0x70}));
    EXPECT_EQ(p.cells[18 * width + 65], (console_cell{u'\u2550', 0x4F}));
    EXPECT_EQ(p.cells[1], (console_cell{u' ', 0x1F}));
}

TEST(ConsoleOutput, CursorSizeFollowsTheShape) {
    EXPECT_EQ(cursor_percent(6, 7), 25);  // the normal underline
    EXPECT_EQ(cursor_percent(4, 7), 50);  // the lower-half block
    EXPECT_EQ(cursor_percent(0, 7), 100);
    EXPECT_EQ(cursor_percent(0, 0), 12);  // the shape of zero words: a thin line, still shown
    EXPECT_EQ(cursor_percent(7, 6), 12);
    EXPECT_EQ(cursor_percent(0x20 | 6, 7), 25);  // the hidden bit is not a size
}
