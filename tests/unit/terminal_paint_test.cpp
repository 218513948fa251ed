/*
 * Feeds screen models to screen_painter and checks the bytes it appends for an xterm-like
 * terminal. The painter remembers what the terminal shows, so a first paint sends the whole screen
 * and later ones only the differences. Tests therefore paint once, empty the output, change the
 * model and paint again, and the order of those steps decides what is expected.
 */
#include "console/terminal_backend_paint.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// xterm's strings, as its terminal description gives them.
paint_caps xterm_caps(bool with_style = true) {
    // Without a style the cursor_style string is left unset. Tests that search or count text
    // containing a space, a q or the start of a colour string use that form, since the shape
    // string would match too.
    paint_caps c;
    c.clear = "\x1b[H\x1b[2J";
    c.sgr0 = "\x1b[m";
    c.bold = "\x1b[1m";
    c.reverse = "\x1b[7m";
    c.cursor_hide = "\x1b[?25l";
    c.cursor_show = "\x1b[?25h";
    c.cursor_address = "\x1b[%i%p1%d;%p2%dH";
    c.cursor_left = "\b";
    c.set_fg = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    c.set_bg = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    if (with_style) c.cursor_style = "\x1b[%p1%d q";
    c.erase_in_colour = true;
    c.last_cell_scrolls = false;
    return c;
}

screen_model filled(uint8_t ch, uint8_t attr) {
    screen_model m;
    for (auto& row : m.cells)
        for (auto& c : row) c = {ch, attr};
    return m;
}

// The search resumes one byte after each match begins, so overlapping matches count as well.
size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

// The member is initialised before the constructor body runs, so it holds the old locale name. It
// is a copy because a later setlocale may overwrite the returned text. The destructor restores the
// locale for the tests that follow.
struct utf8_locale {
    std::string before = std::setlocale(LC_CTYPE, nullptr);
    utf8_locale() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
    ~utf8_locale() { std::setlocale(LC_CTYPE, before.c_str()); }
};

}  // namespace

TEST(screen_painter, TypedCharacterAndBackspaceCostOneToThreeBytes) {
    screen_painter p(xterm_caps(), colour_mode::sixteen, true);
    screen_model m = filled(' ', 0x1F);
    for (int c = 20; c < 50; ++c) m.cells[3][c] = {' ', 0x70};  // a field
    m.cursor_row = 3;
    m.cursor_col = 20;
    std::string out;
    p.paint(m, 25, 80, out);
    EXPECT_LE(out.size(), 2400u);

    // Echo: the character where the cursor stands, the cursor one on. The
    // first needs the field's colours; the next goes out alone.
    m.cells[3][20] = {'x', 0x70};
    // Writing a character already moves the terminal's cursor one on, so no address is expected.
    m.cursor_col = 21;
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(out, "\x1b[30m\x1b[47mx");
    m.cells[3][21] = {'y', 0x70};
    m.cursor_col = 22;
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(out, "y");

    // Backspace: blank it and step back.
    m.cells[3][21] = {' ', 0x70};
    // The terminal's cursor stands at column 22: one backspace reaches 21, the blank moves it on
    // again, and the second backspace brings it back.
    m.cursor_col = 21;
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(out, "\b \b");

    // Nothing changed: nothing sent.
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(out, "");
}

TEST(screen_painter, ColoursAreSentOnlyWhenTheyChange) {
    screen_painter p(xterm_caps(), colour_mode::sixteen, true);
    screen_model m = filled('A', 0x1F);
    // Foreground 14 becomes 11, sent as 93 (90 plus 3), and background 4 becomes 1, sent as 41.
    m.cells[10][5] = {'B', 0x4E};  // yellow on red
    std::string out;
    p.paint(m, 25, 80, out);
    // Clear in grey on black, then white on blue once, yellow on red for
    // the one cell and white on blue again.
    EXPECT_EQ(count(out, "\x1b[2J"), 1u);
    EXPECT_EQ(count(out, "\x1b[97m"), 2u);
    EXPECT_EQ(count(out, "\x1b[44m"), 2u);
    EXPECT_NE(out.find("\x1b[93m\x1b[41mB"), std::string::npos);
    // None of the terminal strings contains an A, so the count is exactly the cells painted.
    EXPECT_EQ(count(out, "A"), 80u * 25u - 1);
    // One address for the first cell of the screen; the rows follow on
    // from the margin only where the terminal's own wrap is known.
    EXPECT_LE(out.size(), 2000u + 30u * 25u + 60u);
}

TEST(screen_painter, EightColoursShowBrightAsBold) {
    screen_painter p(xterm_caps(), colour_mode::eight, true);
    screen_model m = filled(' ', 0x07);
    m.cells[0][0] = {'W', 0x1F};  // white on blue: bold grey on blue
    m.cells[0][1] = {'g', 0x17};  // grey on blue: bold off again
    std::string out;
    p.paint(m, 25, 80, out);
    // Bold is switched off here by the full reset, which also drops the colours, so both have to
    // be sent again before the g.
    EXPECT_NE(out.find("\x1b[1m\x1b[44mW\x1b[m\x1b[37m\x1b[44mg"), std::string::npos) << out;
}

TEST(screen_painter, WithoutColoursLightBackgroundsAreReversed) {
    screen_painter p(xterm_caps(false), colour_mode::none, true);
    screen_model m = filled(' ', 0x07);
    m.cells[0][0] = {'a', 0x70};
    std::string out;
    p.paint(m, 25, 80, out);
    EXPECT_NE(out.find("\x1b[7ma"), std::string::npos);
    // This prefix would also match the underline cursor's shape string, hence the terminal without
    // one.
    EXPECT_EQ(out.find("\x1b[3"), std::string::npos);  // no colour strings at all
}

TEST(screen_painter, GlyphsOfTheWholeCodePage) {
    struct row {
        uint8_t ch;
        const char* utf8;
        const char* ascii;
    } rows[] = {
        {24, "\xE2\x86\x91", "^"},   {25, "\xE2\x86\x93", "v"},   {1, "\xE2\x98\xBA", "*"},
        {201, "\xE2\x95\x94", "+"},  {205, "\xE2\x95\x90", "-"},  {177, "\xE2\x96\x92", ":"},
        {219, "\xE2\x96\x88", "#"},  {130, "\xC3\xA9", "e"},      {127, "\xE2\x8C\x82", "^"},
    };
    utf8_locale locale;
    for (const auto& r : rows) {
        for (bool utf8 : {true, false}) {
            screen_painter p(xterm_caps(), colour_mode::sixteen, utf8);
            screen_model m = filled(' ', 0x07);
            m.cells[0][0] = {r.ch, 0x07};
            std::string out;
            p.paint(m, 25, 80, out);
            // The glyph must follow the clear directly: its cell is the top left one, where the
            // clear leaves the cursor, and its colours are already in force.
            const std::string expected = std::string("\x1b[H\x1b[2J") + (utf8 ? r.utf8 : r.ascii);
            EXPECT_NE(out.find(expected), std::string::npos) << int(r.ch) << (utf8 ? " utf8" : " ascii");
        }
    }
}

TEST(screen_painter, CursorHiddenShownAndShaped) {
    screen_painter p(xterm_caps(), colour_mode::sixteen, true);
    screen_model m = filled(' ', 0x07);
    std::string out;
    // Bit 0x20 of the start line hides the cursor; otherwise the start line picks the shape, 4
    // giving style 1 and 6 giving style 3.
    m.cursor_start = 0x20;  // hidden
    p.paint(m, 25, 80, out);
    EXPECT_EQ(count(out, "\x1b[?25l"), 1u);
    EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(out, "");  // not sent again

    m.cursor_start = 4;  // block
    m.cursor_row = 9;
    m.cursor_col = 39;
    out.clear();
    p.paint(m, 25, 80, out);
    // Shape and position come before the show string, so the cursor never appears in its old
    // place. Row 9 and column 39 count from 0 and are sent as 10 and 40.
    EXPECT_EQ(out, "\x1b[1 q\x1b[10;40H\x1b[?25h");

    m.cursor_start = 6;  // underline
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(out, "\x1b[3 q");

    // Never an escape the terminal does not know.
    screen_painter q(xterm_caps(false), colour_mode::sixteen, true);
    // A new painter knows nothing of the screen, so this is a full paint in which a shape string
    // would have turned up.
    out.clear();
    q.paint(m, 25, 80, out);
    EXPECT_EQ(out.find(" q"), std::string::npos);
}

TEST(screen_painter, BottomRightCellOnlyWhereItCannotScroll) {
    paint_caps caps = xterm_caps();
    caps.last_cell_scrolls = true;
    screen_model m = filled(' ', 0x07);
    m.cells[24][79] = {'Z', 0x07};
    m.cells[24][78] = {'Y', 0x07};
    // At 80 columns Z falls in the terminal's last cell and is left out, though its neighbour Y is
    // still drawn. At 81 columns the same cell is no longer the last, so it can be written.
    for (int cols : {80, 81}) {
        screen_painter p(caps, colour_mode::sixteen, true);
        std::string out;
        p.paint(m, 25, cols, out);
        EXPECT_NE(out.find('Y'), std::string::npos);
        EXPECT_EQ(out.find('Z') != std::string::npos, cols == 81) << cols;
    }
    screen_painter p(xterm_caps(), colour_mode::sixteen, true);  // VT100 wrap: safe
    std::string out;
    p.paint(m, 25, 80, out);
    EXPECT_NE(out.find("YZ"), std::string::npos);
}

TEST(screen_painter, TerminalThatClearsInItsOwnColoursIsPaintedBlack) {
    paint_caps caps = xterm_caps(false);
    caps.erase_in_colour = false;
    screen_painter p(caps, colour_mode::sixteen, true);
    screen_model m = filled(' ', 0x07);
    std::string out;
    // The terminal is larger than the 80x25 model, and the margin must be blackened too: all 3000
    // cells are sent as spaces.
    p.paint(m, 30, 100, out);
    EXPECT_EQ(count(out, " "), 30u * 100u);
    EXPECT_NE(out.find("\x1b[40m"), std::string::npos);
}

TEST(screen_painter, ForgetAndNoticeRepaintFromAClearedScreen) {
    screen_painter p(xterm_caps(false), colour_mode::sixteen, true);
    screen_model m = filled('q', 0x1F);
    std::string out;
    p.paint(m, 25, 80, out);
    // The model has not changed, so without this call the next paint would send nothing.
    p.forget();
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(count(out, "\x1b[2J"), 1u);
    EXPECT_EQ(count(out, "q"), 2000u);

    out.clear();
    // Rows come first in the call, but the notice gives columns first, as 30x10. At 30 columns its
    // text needs a second line.
    p.paint_notice(10, 30, out);
    EXPECT_NE(out.find("80x25"), std::string::npos);
    EXPECT_NE(out.find("30x10"), std::string::npos);
    EXPECT_NE(out.find("\x1b[2;1H"), std::string::npos);  // wrapped onto a second line
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
    out.clear();
    // No call to forget is needed here: the notice has overwritten the screen, so the painter must
    // send all 2000 cells again by itself.
    p.paint(m, 25, 80, out);  // large enough again: all of it back
    EXPECT_EQ(count(out, "q"), 2000u);
}
