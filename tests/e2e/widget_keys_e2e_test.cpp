// The selector's long moves, the field's Ctrl-Y and its cursor shapes in a real
// terminal: the keys as an xterm sends them reach the list and the field.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pitcard_e2e.h"

namespace {

// Attribute, cursor visibility and cursor row must agree, so a row painted as active while the
// cursor is still elsewhere does not count.
bool field_active(const pty_terminal& t, int row) {
    return t.attr(25, row) == 112 && t.cursor_visible() && t.cursor_row() == row;
}

// The name on a list row, highlighted, with the thumb on thumb_row.
bool highlighted(const pty_terminal& t, int row, const std::string& name, int thumb_row) {
    // Padding to 16 cells makes leftovers of a longer name fail the match: " LAP00.HLA" is 10
    // characters, so 6 blanks must follow. A name over 15 characters would be cut here.
    std::string shown = " " + name;
    shown.resize(16, ' ');
    // 219 is the full block in code page 437, the scroll bar's thumb.
    return t.text(32, row, 16) == shown && t.attr(32, row) == 7 && t.cp437(49, thumb_row) == 219;
}

}  // namespace

TEST(WidgetKeysE2E, EndHomePagesAndTypingMoveTheHighlight) {
    pitcard_session s;
    ASSERT_TRUE(s.ready());
    // Thirty laps overfill the list's rows 11 to 22, so the long moves have to scroll. The
    // two-digit numbers keep name order equal to number order.
    for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "LAP%02d.HLA", i);
        ASSERT_TRUE(write_file(s.dir().file(name), "x"));
    }
    // The only name in Z also sorts last, so End and a typed z must give the same row and thumb.
    ASSERT_TRUE(write_file(s.dir().file("ZULU.HLA"), "x"));

    pty_terminal& t = s.start();
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && field_active(t, 4); })) << t.dump();
    t.send(key_bytes::f2);
    ASSERT_TRUE(wait_settled(t, [&] { return highlighted(t, 11, "LAP00.HLA", 12); })) << t.dump();

    // Each step starts from the highlight the step before left, so the order matters. Neighbouring
    // steps expect different names, so a wait cannot pass on the old screen. PgDn moves 12 names,
    // from LAP00 to LAP12, which scrolls the list by one: LAP01 is then on row 11 and LAP12 on row
    // 22.
    const struct {
        const char* what;
        std::string bytes;
        int row;
        const char* name;
        int thumb_row;
    } steps[] = {
        {"End", "\x1bOF", 22, "ZULU.HLA", 21},
        {"Home", "\x1bOH", 11, "LAP00.HLA", 12},
        {"PgDn", "\x1b[6~", 22, "LAP12.HLA", 15},
        {"PgUp", "\x1b[5~", 11, "LAP00.HLA", 12},
        {"a typed z", "z", 22, "ZULU.HLA", 21},
        {"Home again", "\x1bOH", 11, "LAP00.HLA", 12},
        {"End as ESC [ F", "\x1b[F", 22, "ZULU.HLA", 21},
        // End ended the prefix: l alone, round from the last name.
        {"a typed l", "l", 11, "LAP00.HLA", 12},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        t.send(step.bytes);
        ASSERT_TRUE(wait_settled(t, [&] { return highlighted(t, step.row, step.name, step.thumb_row); })) << t.dump();
    }
    t.send(key_bytes::enter);
    ASSERT_TRUE(wait_settled(t, [&] { return field_active(t, 5); })) << t.dump();
    // The tenth cell is blank: the name's nine characters stand alone in the field.
    EXPECT_EQ(t.text(25, 4, 10), "LAP00.HLA ");
}

TEST(WidgetKeysE2E, CtrlYEmptiesTheFieldAndEscBringsItBack) {
    pitcard_session s;
    ASSERT_TRUE(s.ready());
    pty_terminal& t = s.start({"OLD_LAP.HLA", "OLD_SETUP.CSA"});
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && field_active(t, 4); })) << t.dump();
    t.send("\x19");  // Ctrl-Y
    ASSERT_TRUE(wait_settled(t, [&] { return t.text(25, 4, 11) == std::string(11, ' ') && t.cursor_col() == 25; }))
        << t.dump();
    // Esc moves on to row 5 as well as restoring the text, so the old name is read back from the
    // row just left.
    t.send(key_bytes::esc);
    ASSERT_TRUE(wait_settled(t, [&] { return field_active(t, 5); })) << t.dump();
    EXPECT_EQ(t.text(25, 4, 12), "OLD_LAP.HLA ");
    t.send("\x19");
    ASSERT_TRUE(wait_settled(t, [&] { return t.text(25, 5, 13) == std::string(13, ' '); })) << t.dump();
    t.send(key_bytes::enter);
    ASSERT_TRUE(wait_settled(t, [&] { return t.attr(16, 7) == 112; })) << t.dump();  // on to the circuit
    // Unlike Esc above, Enter keeps the field empty.
    EXPECT_EQ(t.text(25, 5, 13), std::string(13, ' '));
}

TEST(WidgetKeysE2E, OverwriteModeShowsTheBlockCursor) {
    pitcard_session s;
    ASSERT_TRUE(s.ready());
    pty_terminal& t = s.start({"LAP.HLA"});
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && field_active(t, 4); })) << t.dump();
    EXPECT_EQ(t.cursor_shape(), 2);  // the underline
    t.send("\x1b[2~");               // Ins
    ASSERT_TRUE(wait_settled(t, [&] { return t.cursor_shape() == 1; })) << t.cursor_shape();
    t.send("X");
    // The cursor starts behind the text, so even in overwrite mode the X is appended and replaces
    // nothing.
    ASSERT_TRUE(wait_settled(t, [&] { return t.text(25, 4, 8) == "LAP.HLAX"; })) << t.dump();
    EXPECT_EQ(t.cursor_shape(), 1);
    // The next field starts in insert mode, with the underline.
    t.send(key_bytes::enter);
    ASSERT_TRUE(wait_settled(t, [&] { return field_active(t, 5) && t.cursor_shape() == 2; })) << t.cursor_shape();
}
