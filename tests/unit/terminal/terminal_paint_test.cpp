#include "terminal/terminal_backend_paint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/conio.h"
#include "support/headless_backend.h"
#include "support/painter_fixtures.h"

namespace {

screen_model filled(uint8_t ch, uint8_t attr) {
    screen_model m;
    for (auto& row : m.cells)
        for (auto& c : row) c = {ch, attr};
    return m;
}

bool shown_wide(char32_t) { return false; }

size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

// A screen where no two cells of a row look alike and rows differ, so a
// shift by a wrong amount or in the wrong place shows; a list of twelve
// names at rows 11-22, columns 32-48, as the file selector has it.
void draw_busy_screen() {
    draw_busy_rows();
    for (int k = 0; k < 12; ++k) {
        std::string name;  // names that share few letters in place
        for (int i = 0; i < 6 + k % 5; ++i) name += char('A' + (k * 11 + i * 7 + k * i) % 26);
        textattr(k == 11 ? 0x07 : 0x30);
        gotoxy(32, 11 + k);
        cprintf(" %-15.15s ", (name + ".HLA").c_str());
    }
}

// Paints the busy screen, then the screen after change(); returns the bytes
// of the second paint.
std::string bytes_of_change(screen_painter& p, const std::function<void()>& change, int rows = 25, int cols = 80) {
    headless_console con;
    draw_busy_screen();
    std::string out;
    p.paint(console_screen(), rows, cols, out);
    console_screen().clear_scroll_hints();
    change();
    out.clear();
    p.paint(console_screen(), rows, cols, out);
    return out;
}

}  // namespace

TEST(ScreenPainter, TypedCharacterAndBackspaceCostOneToThreeBytes) {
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
    m.cursor_col = 21;
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(out, "\x1b[30;47mx");
    m.cells[3][21] = {'y', 0x70};
    m.cursor_col = 22;
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(out, "y");

    // Backspace: blank it and step back.
    m.cells[3][21] = {' ', 0x70};
    m.cursor_col = 21;
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(out, "\b \b");

    // Nothing changed: nothing sent.
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(out, "");
}

TEST(ScreenPainter, ColoursAreSentOnlyWhenTheyChange) {
    screen_painter p(xterm_caps(), colour_mode::sixteen, true);
    screen_model m = filled('A', 0x1F);
    m.cells[10][5] = {'B', 0x4E};  // yellow on red
    std::string out;
    p.paint(m, 25, 80, out);
    // Clear in grey on black, then white on blue once, yellow on red for
    // the one cell and white on blue again: each change one sequence.
    EXPECT_EQ(out.rfind("\x1b[0;37;40m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_EQ(count(out, "\x1b[2J"), 1u);
    EXPECT_EQ(count(out, "\x1b[97;44m"), 2u);
    EXPECT_EQ(count(out, "m\x1b[4") + count(out, "m\x1b[9"), 0u);  // never two in a row
    EXPECT_NE(out.find("\x1b[93;41mB"), std::string::npos);
    EXPECT_EQ(count(out, "A"), 80u * 25u - 1);
    // One address for the first cell of the screen; the rows follow on
    // from the margin only where the terminal's own wrap is known.
    EXPECT_LE(out.size(), 2000u + 30u * 25u + 60u);
}

TEST(ScreenPainter, EightColoursShowBrightAsBold) {
    screen_painter p(xterm_caps(), colour_mode::eight, true);
    screen_model m = filled(' ', 0x07);
    m.cells[0][0] = {'W', 0x1F};  // white on blue: bold grey on blue
    m.cells[0][1] = {'g', 0x17};  // grey on blue: bold off again
    std::string out;
    p.paint(m, 25, 80, out);
    EXPECT_NE(out.find("\x1b[1;44mW\x1b[0;37;44mg"), std::string::npos) << out;
}

TEST(ScreenPainter, ALookIsOneSequenceWhereTheStringsAreSgrOnes) {
    // clang-format off
    struct row {
        const char* what;
        const char* sgr0;
        const char* set_fg;
        const char* want;
    } rows[] = {
        {"reset and colours joined", "\x1b[m", nullptr, "\x1b[0;37;40m\x1b[H"},
        {"xterm's reset after its character set", "\x1b(B\x1b[m", nullptr, "\x1b(B\x1b[0;37;40m\x1b[H"},
        {"a colour string that is no SGR stays apart", "\x1b[m", "\x1b]4;%p1%d\x07", "\x1b[m\x1b]4;7\x07\x1b[40m\x1b[H"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        paint_caps caps = xterm_caps();
        caps.sgr0 = r.sgr0;
        if (r.set_fg) caps.set_fg = r.set_fg;
        screen_painter p(caps, colour_mode::sixteen, true);
        std::string out;
        p.paint(filled(' ', 0x07), 25, 80, out);
        EXPECT_EQ(out.rfind(r.want, 0), 0u) << out;
    }
}

TEST(ScreenPainter, ALongRunOfSpacesInOneColourIsErased) {
    struct row {
        const char* what;
        int from, to;  // spaces in white on blue after an A at column 10 (0-based)
        int cols;
        bool bce, ech, el;
        const char* want;  // after the A's colours
    } rows[] = {
        {"to the line's end: erased to the end", 11, 80, 80, true, true, true, "A\x1b[K"},
        {"a wider terminal keeps its black beyond", 11, 80, 81, true, true, true, "A\x1b[69X"},
        {"in the middle: erased and stepped over", 11, 31, 80, true, true, true, "A\x1b[20X\x1b[6;32HB"},
        {"a short run is cheaper as spaces", 11, 16, 80, true, true, true, "A     B"},
        {"no bce: the erase would show the terminal's colour", 11, 31, 80, false, true, true, "A                    B"},
        {"no ech: the middle is written", 11, 31, 80, true, false, true, "A                    B"},
        {"no el: the end is erased as characters", 11, 80, 80, true, true, false, "A\x1b[69X"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        paint_caps caps = xterm_caps();
        caps.erase_in_colour = r.bce;
        if (r.ech) caps.erase_chars = "\x1b[%p1%dX";
        if (r.el) caps.clear_line_end = "\x1b[K";
        screen_model m = filled(' ', 0x07);
        m.cells[5][10] = {'A', 0x1F};
        for (int c = r.from; c < r.to; ++c) m.cells[5][c] = {' ', 0x1F};
        if (r.to < 80) m.cells[5][r.to] = {'B', 0x1F};
        screen_painter p(caps, colour_mode::sixteen, true);
        std::string out;
        p.paint(m, 25, r.cols, out);
        EXPECT_NE(out.find(std::string("\x1b[97;44m") + r.want), std::string::npos) << out;
        // Known as painted: the same model again sends nothing.
        out.clear();
        p.paint(m, 25, r.cols, out);
        EXPECT_EQ(out, "");
    }
}

TEST(ScreenPainter, WithoutColoursLightBackgroundsAreReversed) {
    screen_painter p(xterm_caps(false), colour_mode::none, true);
    screen_model m = filled(' ', 0x07);
    m.cells[0][0] = {'a', 0x70};
    std::string out;
    p.paint(m, 25, 80, out);
    EXPECT_NE(out.find("\x1b[7ma"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[3"), std::string::npos);  // no colour strings at all
}

TEST(ScreenPainter, GlyphsOfTheWholeCodePage) {
    struct row {
        uint8_t ch;
        const char* utf8;
        const char* ascii;
    } rows[] = {
        {24, "\xE2\x86\x91", "^"},  {25, "\xE2\x86\x93", "v"},  {1, "\xE2\x98\xBA", "*"},
        {201, "\xE2\x95\x94", "+"}, {205, "\xE2\x95\x90", "-"}, {177, "\xE2\x96\x92", ":"},
        {219, "\xE2\x96\x88", "#"}, {130, "\xC3\xA9", "e"},     {127, "\xE2\x8C\x82", "^"},
    };
    // A locale that speaks UTF-8, one that does not, and a UTF-8 one that
    // shows none of these glyphs one cell wide.
    enum way { utf8, ascii, too_wide };
    for (const auto& r : rows) {
        for (way w : {utf8, ascii, too_wide}) {
            screen_painter p(xterm_caps(), colour_mode::sixteen, w != ascii, w == too_wide ? shown_wide : nullptr);
            screen_model m = filled(' ', 0x07);
            m.cells[0][0] = {r.ch, 0x07};
            std::string out;
            p.paint(m, 25, 80, out);
            const std::string expected = std::string("\x1b[H\x1b[2J") + (w == utf8 ? r.utf8 : r.ascii);
            EXPECT_NE(out.find(expected), std::string::npos) << int(r.ch) << " way " << int(w);
        }
    }
}

TEST(ScreenPainter, CursorHiddenShownAndShaped) {
    screen_painter p(xterm_caps(), colour_mode::sixteen, true);
    screen_model m = filled(' ', 0x07);
    std::string out;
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
    EXPECT_EQ(out, "\x1b[1 q\x1b[10;40H\x1b[?25h");

    m.cursor_start = 6;  // underline
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(out, "\x1b[3 q");

    // Never an escape the terminal does not know.
    screen_painter q(xterm_caps(false), colour_mode::sixteen, true);
    out.clear();
    q.paint(m, 25, 80, out);
    EXPECT_EQ(out.find(" q"), std::string::npos);
}

TEST(ScreenPainter, BottomRightCellOnlyWhereItCannotScroll) {
    paint_caps caps = xterm_caps();
    caps.last_cell_scrolls = true;
    screen_model m = filled(' ', 0x07);
    m.cells[24][79] = {'Z', 0x07};
    m.cells[24][78] = {'Y', 0x07};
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

TEST(ScreenPainter, TerminalThatClearsInItsOwnColoursIsPaintedBlack) {
    paint_caps caps = xterm_caps(false);
    caps.erase_in_colour = false;
    screen_painter p(caps, colour_mode::sixteen, true);
    screen_model m = filled(' ', 0x07);
    std::string out;
    p.paint(m, 30, 100, out);
    EXPECT_EQ(count(out, " "), 30u * 100u);
    EXPECT_NE(out.find("\x1b[0;37;40m"), std::string::npos);
}

TEST(ScreenPainter, ForgetAndNoticeRepaintFromAClearedScreen) {
    screen_painter p(xterm_caps(false), colour_mode::sixteen, true);
    screen_model m = filled('q', 0x1F);
    std::string out;
    p.paint(m, 25, 80, out);
    p.forget();
    out.clear();
    p.paint(m, 25, 80, out);
    EXPECT_EQ(count(out, "\x1b[2J"), 1u);
    EXPECT_EQ(count(out, "q"), 2000u);

    out.clear();
    p.paint_notice(10, 30, out);
    EXPECT_NE(out.find("80x24"), std::string::npos);
    EXPECT_NE(out.find("30x10"), std::string::npos);
    EXPECT_NE(out.find("\x1b[2;1H"), std::string::npos);  // wrapped onto a second line
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
    out.clear();
    p.paint(m, 25, 80, out);  // large enough again: all of it back
    EXPECT_EQ(count(out, "q"), 2000u);
}

// A backend that keeps each model it is handed, hints and all.
struct recording_backend : console_backend {
    std::vector<screen_model> seen;
    void present(const screen_model& m) override { seen.push_back(m); }
    int next_key(bool) override { return 'k'; }
};

struct recording_console {
    recording_backend backend;
    console_backend* previous = console_attached();
    recording_console() {
        console_reset();
        console_attach(&backend);
    }
    ~recording_console() {
        console_attach(previous);
        console_reset();
    }
};

bool same_hint(const scroll_hint& a, const scroll_hint& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.shift == b.shift;
}

TEST(ScrollHints, InsertAndDeleteLineAreHandedToTheBackendOnce) {
    recording_console con;
    window(32, 11, 48, 22);
    delline();  // cursor on the window's top line
    gotoxy(1, 4);
    insline();  // from the window's fourth line down
    gotoxy(1, 12);
    insline();  // the bottom line alone: nothing moves, no hint
    window(1, 5, 80, 5);
    delline();  // a one-line window neither
    console_flush();
    ASSERT_EQ(con.backend.seen.size(), 1u);
    const screen_model& m = con.backend.seen[0];
    ASSERT_EQ(m.hint_count, 2);
    EXPECT_FALSE(m.hints_lost);
    EXPECT_TRUE(same_hint(m.hints[0], {31, 10, 47, 21, -1}));
    EXPECT_TRUE(same_hint(m.hints[1], {31, 13, 47, 21, +1}));
    EXPECT_EQ(console_screen().hint_count, 0);  // cleared once handed over

    // getch hands the model over before it waits, and clears them too.
    window(1, 1, 80, 25);
    insline();
    getch();
    ASSERT_EQ(con.backend.seen.size(), 2u);
    EXPECT_EQ(con.backend.seen[1].hint_count, 1);
    EXPECT_TRUE(same_hint(con.backend.seen[1].hints[0], {0, 0, 79, 24, +1}));
    EXPECT_EQ(console_screen().hint_count, 0);
}

TEST(ScrollHints, MoreThanFitLeaveNoneAndSaySo) {
    recording_console con;
    window(1, 1, 80, 10);
    for (int i = 0; i < max_scroll_hints; ++i) delline();
    EXPECT_EQ(console_screen().hint_count, max_scroll_hints);
    EXPECT_FALSE(console_screen().hints_lost);
    insline();
    EXPECT_EQ(console_screen().hint_count, 0);
    EXPECT_TRUE(console_screen().hints_lost);
    console_flush();
    EXPECT_TRUE(con.backend.seen.back().hints_lost);
    EXPECT_FALSE(console_screen().hints_lost);  // a fresh start after the flush
    delline();
    EXPECT_EQ(console_screen().hint_count, 1);
}

TEST(ScrollHints, CursorRowOffTheScreenMovesNothing) {
    for (const int row : {-1, -200, screen_rows, screen_rows + 200}) {
        for (const bool insert : {true, false}) {
            recording_console con;
            draw_busy_screen();
            window(1, 1, 80, 25);
            const screen_model before = console_screen();
            console_screen().cursor_row = row;  // as a caller may set it through the model
            insert ? insline() : delline();
            const screen_model& after = console_screen();
            EXPECT_EQ(std::memcmp(after.cells, before.cells, sizeof before.cells), 0) << row << " " << insert;
            EXPECT_EQ(after.hint_count, 0) << row;
            EXPECT_EQ(after.cursor_row, row);
            EXPECT_EQ(after.cursor_col, before.cursor_col);  // the fields beside the cells untouched
        }
    }
}

TEST(ScreenPainter, MarginsOnlyWhileTheTerminalIsKnownToHaveThem) {
    const auto full_width_insert = [] {
        window(1, 3, 80, 9);
        insline();
        window(1, 1, 80, 25);
    };
    const std::string narrow = "\x1b[11;21r\x1b[?69h\x1b[32;48s\x1b[11;32H\x1b[M\x1b[?69l\x1b[r";
    screen_painter p(xterm_scrolling_caps(), colour_mode::sixteen, true);
    screen_painter diffing(xterm_caps(false), colour_mode::sixteen, true);
    // Before the answer: no margins, but whole rows still scroll.
    EXPECT_FALSE(p.margins_in_use());
    EXPECT_EQ(bytes_of_change(p, scroll_list_up), bytes_of_change(diffing, scroll_list_up));
    EXPECT_EQ(bytes_of_change(p, full_width_insert).rfind("\x1b[3;9r\x1b[3;1H\x1b[L\x1b[r", 0), 0u);
    // Confirmed halfway through the run: the next scroll uses them.
    p.use_margins(true);
    EXPECT_TRUE(p.margins_in_use());
    EXPECT_EQ(bytes_of_change(p, scroll_list_up).rfind(narrow, 0), 0u);
    p.use_margins(false);
    EXPECT_EQ(bytes_of_change(p, scroll_list_up), bytes_of_change(diffing, scroll_list_up));
    // A confirmation does not invent margins the description lacks.
    paint_caps none = xterm_scrolling_caps();
    none.lr_margins.clear();
    screen_painter q(none, colour_mode::sixteen, true);
    q.use_margins(true);
    EXPECT_FALSE(q.margins_in_use());
}

TEST(ScreenPainter, ScrollsTheRectangleWithTheTerminalsOwnStrings) {
    paint_caps with_indn = xterm_scrolling_caps();
    with_indn.insert_line.clear();
    with_indn.delete_line.clear();
    paint_caps without_mgc = xterm_scrolling_caps();
    without_mgc.clear_margins.clear();
    paint_caps plain_margins = without_mgc;  // margins that need no mode
    plain_margins.lr_margins = "\x1b[%i%p1%d;%p2%ds";
    paint_caps other_region = xterm_scrolling_caps();
    other_region.scroll_region = "\x1b[%i%p1%02d;%p2%02dr";
    const auto full_width_insert = [] {
        window(1, 3, 80, 9);
        insline();
        window(1, 1, 80, 25);
    };
    const auto list_down = [] {
        window(32, 11, 48, 22);
        insline();
        window(1, 1, 80, 25);
    };
    struct row {
        const char* what;
        paint_caps caps;
        std::function<void()> change;
        const char* starts;
        size_t rest = 80;  // the line that came in, the new name and little else
    } rows[] = {
        {"narrow, delete line", xterm_scrolling_caps(), scroll_list_up,
         "\x1b[11;21r\x1b[?69h\x1b[32;48s\x1b[11;32H\x1b[M\x1b[?69l\x1b[r"},
        {"narrow, insert line", xterm_scrolling_caps(), list_down,
         "\x1b[11;22r\x1b[?69h\x1b[32;48s\x1b[11;32H\x1b[L\x1b[?69l\x1b[r"},
        {"whole width: no margins", xterm_scrolling_caps(), full_width_insert, "\x1b[3;9r\x1b[3;1H\x1b[L\x1b[r", 130},
        {"scroll strings instead of lines", with_indn, scroll_list_up,
         "\x1b[11;21r\x1b[?69h\x1b[32;48s\x1b[1S\x1b[?69l\x1b[r"},
        {"margins reset, then their mode left", without_mgc, scroll_list_up,
         "\x1b[11;21r\x1b[?69h\x1b[32;48s\x1b[11;32H\x1b[M\x1b[?69h\x1b[1;80s\x1b[?69l\x1b[r"},
        {"margins without a mode", plain_margins, scroll_list_up,
         "\x1b[11;21r\x1b[32;48s\x1b[11;32H\x1b[M\x1b[1;80s\x1b[r"},
        {"region of another form", other_region, scroll_list_up,
         "\x1b[11;21r\x1b[?69h\x1b[32;48s\x1b[11;32H\x1b[M\x1b[?69l\x1b[01;25r"},
    };
    for (const auto& r : rows) {
        screen_painter p(r.caps, colour_mode::sixteen, true);
        p.use_margins(true);
        const std::string out = bytes_of_change(p, r.change);
        EXPECT_EQ(out.rfind(r.starts, 0), 0u) << r.what << ": " << out;
        // The moved lines are not sent again.
        EXPECT_LT(out.size(), std::string(r.starts).size() + r.rest) << r.what << ": " << out;
    }
}

TEST(ScreenPainter, AScrollCostsFarLessThanSendingTheMovedLines) {
    screen_painter scrolling(xterm_scrolling_caps(), colour_mode::sixteen, true);
    scrolling.use_margins(true);
    screen_painter diffing(xterm_caps(false), colour_mode::sixteen, true);
    const size_t scrolled = bytes_of_change(scrolling, scroll_list_up).size();
    const size_t diffed = bytes_of_change(diffing, scroll_list_up).size();
    EXPECT_GT(diffed, 200u);  // eleven lines of changed names
    EXPECT_LT(scrolled * 2, diffed) << scrolled << " against " << diffed;
}

TEST(ScreenPainter, WithoutWhatAScrollNeedsOnlyChangedCellsAreSent) {
    paint_caps no_margins = xterm_scrolling_caps();
    no_margins.lr_margins.clear();
    paint_caps no_region = xterm_scrolling_caps();
    no_region.scroll_region.clear();
    paint_caps no_lines = xterm_scrolling_caps();
    no_lines.delete_line.clear();
    no_lines.scroll_up_n.clear();
    const auto full_width = [] {
        window(1, 3, 80, 9);
        delline();
        window(1, 1, 80, 25);
    };
    const auto too_many = [] {
        window(32, 11, 48, 21);
        for (int i = 0; i <= max_scroll_hints; ++i) delline();
        window(1, 1, 80, 25);
    };
    struct row {
        const char* what;
        paint_caps caps;
        std::function<void()> change;
        int cols;
        bool confirmed = true;  // the terminal said it has margins
    } rows[] = {
        {"no margins, narrow rectangle", no_margins, scroll_list_up, 80},
        {"no margins, whole model on a wider terminal", no_margins, full_width, 100},
        {"margins not confirmed, narrow rectangle", xterm_scrolling_caps(), scroll_list_up, 80, false},
        {"margins not confirmed, whole model on a wider terminal", xterm_scrolling_caps(), full_width, 100, false},
        {"no scroll region", no_region, full_width, 80},
        {"no way to delete a line", no_lines, scroll_list_up, 80},
        {"more hints than fit", xterm_scrolling_caps(), too_many, 80},
    };
    for (const auto& r : rows) {
        // The same bytes as a painter that never scrolls.
        screen_painter p(r.caps, colour_mode::sixteen, true);
        p.use_margins(r.confirmed);
        screen_painter diffing(xterm_caps(false), colour_mode::sixteen, true);
        EXPECT_EQ(bytes_of_change(p, r.change, 25, r.cols), bytes_of_change(diffing, r.change, 25, r.cols)) << r.what;
    }
    // Margins there, the wider terminal scrolls the model's whole width
    // inside them, and the columns beside it stay put.
    screen_painter p(xterm_scrolling_caps(), colour_mode::sixteen, true);
    p.use_margins(true);
    EXPECT_EQ(bytes_of_change(p, full_width, 25, 100).rfind("\x1b[3;9r\x1b[?69h\x1b[1;80s", 0), 0u);
}

TEST(ScreenPainter, HintsAreIgnoredWhenWhatIsShownIsNotKnown) {
    headless_console con;
    draw_busy_screen();
    for (int how = 0; how < 2; ++how) {
        screen_painter p(xterm_scrolling_caps(), colour_mode::sixteen, true);
        p.use_margins(true);
        std::string out;
        p.paint(console_screen(), 25, 80, out);
        console_screen().clear_scroll_hints();
        if (how == 0)
            p.forget();
        else
            p.paint_notice(20, 70, out);
        scroll_list_up();
        out.clear();
        p.paint(console_screen(), 25, 80, out);
        EXPECT_EQ(out.find("\x1b[11;21r"), std::string::npos) << how;
        EXPECT_EQ(count(out, "\x1b[2J"), 1u) << how;  // the whole screen from cleared
        console_screen().clear_scroll_hints();
    }
}

TEST(ScreenPainter, ScrollResetNeedsNoScreenSize) {
    EXPECT_EQ(screen_painter(xterm_scrolling_caps(), colour_mode::sixteen, true).scroll_reset(), "\x1b[?69l\x1b[r");
    EXPECT_EQ(screen_painter(xterm_caps(), colour_mode::sixteen, true).scroll_reset(), "");
}
