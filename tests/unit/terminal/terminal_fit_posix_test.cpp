// The painter on a terminal of 24 rows and back on 25, read back through
// libvterm (a terminal emulator; on POSIX systems, where the tests have it):
// what the terminal shows is the screen without its row 2, cells, cursor
// and scrolls alike, and on 25 rows the whole screen again.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstring>
#include <string>

#include "console/conio.h"
#include "support/headless_backend.h"
#include "support/painter_fixtures.h"
#include "terminal/terminal_backend_paint.h"

namespace {

struct emulator {
    VTerm* vt;
    VTermScreen* screen;
    emulator(int rows, int cols) : vt(vterm_new(rows, cols)), screen(vterm_obtain_screen(vt)) {
        vterm_set_utf8(vt, 1);
        vterm_screen_reset(screen, 1);
    }
    ~emulator() { vterm_free(vt); }
    void feed(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
    void resize(int rows, int cols) { vterm_set_size(vt, rows, cols); }
    VTermScreenCell at(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
        return c;
    }
    VTermPos cursor() const {
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
        return p;
    }
};

// The first terminal cell (0-based row, column) that does not show the
// screen's cell of row screen_row, or "" when the whole row does.
std::string row_differs(const emulator& e, int row, const screen_model& m, int screen_row) {
    for (int c = 0; c < screen_cols; ++c) {
        const cell want = m.cells[screen_row][c];
        const VTermScreenCell got = e.at(row, c);
        VTermColor fg = got.fg, bg = got.bg;
        const bool fg_right = VTERM_COLOR_IS_INDEXED(&fg) && fg.indexed.idx == terminal_colour(want.attr & 15);
        const bool bg_right = VTERM_COLOR_IS_INDEXED(&bg) && bg.indexed.idx == terminal_colour((want.attr >> 4) & 7);
        const uint32_t ch = got.chars[0] ? got.chars[0] : ' ';  // an erased cell holds none
        if (ch != uint32_t(want.ch) || !bg_right || (ch != ' ' && !fg_right))
            return "terminal row " + std::to_string(row + 1) + " column " + std::to_string(c + 1) + " for screen row " +
                   std::to_string(screen_row + 1) + ": " + std::to_string(got.chars[0]) + " for " +
                   std::to_string(want.ch);
    }
    return "";
}

// The terminal shows the screen: on 24 rows row 1 and rows 3-25, on 25 all.
::testing::AssertionResult shows(const emulator& e, const screen_model& m, int rows) {
    for (int row = 0; row < rows; ++row) {
        const int screen_row = rows == 24 && row >= 1 ? row + 1 : row;
        const std::string where = row_differs(e, row, m, screen_row);
        if (!where.empty()) return ::testing::AssertionFailure() << where;
    }
    const int cursor_row = rows == 24 && m.cursor_row >= 2 ? m.cursor_row - 1 : m.cursor_row;
    if (e.cursor().row != cursor_row || e.cursor().col != m.cursor_col)
        return ::testing::AssertionFailure() << "cursor at " << e.cursor().col + 1 << "," << e.cursor().row + 1;
    return ::testing::AssertionSuccess();
}

// A row of its own for every row, and a list at rows 11-22, columns 32-48
// as the file selector has it.
void draw_screen_with_list() {
    draw_busy_rows();
    for (int k = 0; k < 12; ++k) {
        textattr(k == 11 ? 0x07 : 0x30);
        gotoxy(32, 11 + k);
        cprintf(" %-15.15s ", (std::string(size_t(1 + k % 7), char('K' + k)) + ".HLA").c_str());
    }
    gotoxy(33, 22);
}

}  // namespace

TEST(PainterOnTwentyFourRows, ShowsTheScreenWithoutRowTwoThroughScrollsAndBackOnTwentyFive) {
    headless_console con;
    draw_screen_with_list();
    screen_painter p(xterm_scrolling_caps(), colour_mode::sixteen, true);
    p.use_margins(true);
    emulator e(24, 80);
    std::string out;
    p.paint(console_screen(), 24, 80, out);
    e.feed(out);
    ASSERT_TRUE(shows(e, console_screen(), 24));
    console_screen().clear_scroll_hints();

    // The selector's Down on its bottom line: the list scrolls inside its
    // frame, one row higher on the terminal.
    scroll_list_up();
    gotoxy(40, 25);
    out.clear();
    p.paint(console_screen(), 24, 80, out);
    EXPECT_NE(out.find("\x1b[10;20r"), std::string::npos) << "the scroll, one row up";
    e.feed(out);
    ASSERT_TRUE(shows(e, console_screen(), 24));
    console_screen().clear_scroll_hints();

    // A change on the row left out sends nothing.
    gotoxy(5, 2);
    textattr(0x4E);
    cprintf("unseen");
    gotoxy(40, 25);
    out.clear();
    p.paint(console_screen(), 24, 80, out);
    EXPECT_EQ(out, "");

    // Grown to 25 rows (the backend forgets what was shown): every row,
    // row 2 with it, cell for cell; shrunk again, without it.
    for (int rows : {25, 24, 25}) {
        SCOPED_TRACE(rows);
        e.resize(rows, 80);
        p.forget();
        out.clear();
        p.paint(console_screen(), rows, 80, out);
        e.feed(out);
        EXPECT_TRUE(shows(e, console_screen(), rows));
    }
}

TEST(PainterOnTwentyFourRows, TheBottomRightCellIsTheTerminalsLastOne) {
    paint_caps caps = xterm_caps();
    caps.last_cell_scrolls = true;
    headless_console con;
    draw_busy_rows();
    screen_painter p(caps, colour_mode::sixteen, true);
    emulator e(24, 80);
    std::string out;
    p.paint(console_screen(), 24, 80, out);
    e.feed(out);
    // Not written where that would scroll the screen: row 1 still on top.
    EXPECT_EQ(row_differs(e, 0, console_screen(), 0), "");
    EXPECT_EQ(e.at(23, 79).chars[0], 0u);
    EXPECT_EQ(e.at(23, 78).chars[0], uint32_t(console_screen().cells[24][78].ch));
}

TEST(PainterCorner, WhereTheLastCellWouldScrollItIsPushedIntoPlaceByAnInsertedCell) {
    // As TERM=ansi: automatic margins without the delayed wrap.
    const struct {
        const char* what;
        const char* ich1;
        const char* ich;
        const char* smir;
        const char* rmir;
    } ways[] = {
        {"one character inserted", "\x1b[@", "", "", ""},
        {"n characters inserted", "", "\x1b[%p1%d@", "", ""},
        {"insert mode", "", "", "\x1b[4h", "\x1b[4l"},
    };
    for (const auto& w : ways)
        for (int rows : {25, 24}) {
            SCOPED_TRACE(std::string(w.what) + ", " + std::to_string(rows) + " rows");
            paint_caps caps = xterm_caps();
            caps.last_cell_scrolls = true;
            caps.insert_char = w.ich1;
            caps.insert_chars = w.ich;
            caps.insert_mode_on = w.smir;
            caps.insert_mode_off = w.rmir;
            headless_console con;
            draw_busy_rows();
            screen_painter p(caps, colour_mode::sixteen, true);
            emulator e(rows, 80);
            std::string out;
            p.paint(console_screen(), rows, 80, out);
            // Never a character written at the last cell itself: one insert.
            EXPECT_EQ(out.find("\x1b[" + std::to_string(rows) + ";80H"), std::string::npos);
            const std::string insert = *w.ich1 ? w.ich1 : *w.ich ? "\x1b[1@" : w.smir;
            const size_t at = out.find(insert);
            EXPECT_NE(at, std::string::npos);
            EXPECT_EQ(out.find(insert, at + 1), std::string::npos);
            e.feed(out);
            EXPECT_TRUE(shows(e, console_screen(), rows));
            if (*w.smir) {  // left again at once
                const size_t on = out.find(w.smir), off = out.find(w.rmir);
                ASSERT_NE(on, std::string::npos);
                EXPECT_EQ(off, on + std::strlen(w.smir) + 1);
            }

            // A change of the corner alone: it and its neighbour again.
            gotoxy(80, 25);
            textattr(0x4E);
            putch('#');
            gotoxy(1, 1);
            out.clear();
            p.paint(console_screen(), rows, 80, out);
            e.feed(out);
            EXPECT_TRUE(shows(e, console_screen(), rows));
        }
}
