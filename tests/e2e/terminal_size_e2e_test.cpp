// The form on the terminals people open: 80x24 shows the whole form
// without the main screen's row 2, a resize between 24 and 25 rows repaints
// the right picture, and a smaller terminal shows a notice at which typed
// keys reach nobody.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>
#include <vector>

#include "pitcard_e2e.h"

namespace {

using cells = std::vector<std::pair<int, int>>;

// The 24-row terminal shows the 25-row screen without its row 2: row 1 as
// it is, rows 3-25 on rows 2-24, the cursor with its row.
struct picture {
    cells top, rest;
    bool cursor_visible;
    int cursor_col, cursor_row;
};

picture of_25_rows(const pty_terminal& t) {
    const int row = t.cursor_row();
    return {t.block(1, 1, 80, 1), t.block(1, 3, 80, 25), t.cursor_visible(), t.cursor_col(), row >= 3 ? row - 1 : row};
}

bool shows_on_24_rows(const pty_terminal& t, const picture& p) {
    return t.block(1, 1, 80, 1) == p.top && t.block(1, 2, 80, 24) == p.rest && t.cursor_visible() == p.cursor_visible &&
           (!p.cursor_visible || (t.cursor_col() == p.cursor_col && t.cursor_row() == p.cursor_row));
}

bool settled(pty_terminal& t, const cells& before) {
    return t.wait_for([&] { return t.block(1, 1, 80, 25) != before; }) && t.wait_idle();
}

struct TerminalSizeE2E : ::testing::Test {
    pitcard_session wide, short_one;

    void SetUp() override {
        for (pitcard_session* s : {&wide, &short_one}) {
            ASSERT_TRUE(s->ready());
            // More than the selector shows at once, so that its list scrolls.
            for (int i = 10; i < 30; ++i)
                ASSERT_TRUE(write_file(s->dir().file("LAP" + std::to_string(i) + ".HLA"), "hotlap"));
        }
    }
};

}  // namespace

TEST_F(TerminalSizeE2E, TheWholeFormOnTwentyFourRowsIsTheScreenWithoutRowTwo) {
    pty_terminal& a = wide.start();
    pty_options opt;
    opt.rows = 24;
    pty_terminal& b = short_one.start({}, opt);
    ASSERT_TRUE(a.started() && b.started());
    ASSERT_TRUE(a.wait_for([&] { return main_screen_painted(a); })) << a.dump();
    ASSERT_TRUE(a.wait_idle());
    ASSERT_TRUE(b.wait_for([&] { return shows_on_24_rows(b, of_25_rows(a)); })) << b.dump();
    ASSERT_TRUE(b.wait_idle());

    // One key to each, the same picture after it; every field, the
    // selector with a move in it, the help box over a field and a prompt.
    // Row 2 of the 25 rows, the one left out, stays as it started (only
    // shade) and never has the cursor.
    const cells row_two = a.block(1, 2, 80, 2);
    auto press = [&](std::string_view key, const char* what) -> ::testing::AssertionResult {
        const cells before = a.block(1, 1, 80, 25);
        const int col = a.cursor_col(), row = a.cursor_row();
        a.send(key);
        if (!a.wait_for(
                [&] { return a.block(1, 1, 80, 25) != before || a.cursor_col() != col || a.cursor_row() != row; }) ||
            !a.wait_idle())
            return ::testing::AssertionFailure() << what << ": no change on 25 rows\n" << a.dump();
        if (a.block(1, 2, 80, 2) != row_two || (a.cursor_visible() && a.cursor_row() == 2))
            return ::testing::AssertionFailure() << what << ": row 2 used\n" << a.dump();
        b.send(key);
        const picture want = of_25_rows(a);
        if (!b.wait_for([&] { return shows_on_24_rows(b, want); }) || !b.wait_idle() || !shows_on_24_rows(b, want))
            return ::testing::AssertionFailure() << what << ": on 24 rows\n" << b.dump() << "\nwanted\n" << a.dump();
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(press(key_bytes::f2, "selector"));
    EXPECT_EQ(b.text(32, 8, 12), "Hotlap Files");  // the selector's rows 8-24 on 7-23
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(press(key_bytes::down, "down in the selector, past its bottom"));
    ASSERT_TRUE(press(key_bytes::up, "up in the selector"));
    // Scrolled as a region of the terminal, one row higher than on 25 rows.
    EXPECT_NE(a.output().find("\x1b[11;21r"), std::string::npos);
    EXPECT_NE(b.output().find("\x1b[10;20r"), std::string::npos);
    ASSERT_TRUE(press(key_bytes::esc, "selector closed"));
    ASSERT_TRUE(press(key_bytes::f1, "help box"));
    EXPECT_EQ(b.text(34, 5, 13), "PITCARD v1.00");
    ASSERT_TRUE(press("x", "help box closed"));
    ASSERT_TRUE(press("Q", "typed in the field"));
    int fields = 0;
    while (!prompt_waiting(a, sheet_prompt)) {
        ASSERT_LT(++fields, 40) << a.dump();
        ASSERT_TRUE(press(key_bytes::esc, "next field"));
    }
    EXPECT_GE(fields, 10);
    EXPECT_EQ(b.text(5, 20, int(sheet_prompt.size())), sheet_prompt);
    ASSERT_TRUE(press(key_bytes::f1, "help box at the prompt"));
    ASSERT_TRUE(press("x", "help box closed at the prompt"));
    for (pty_terminal* t : {&a, &b}) {
        t->send("n");
        ASSERT_TRUE(t->wait_for_text(5, t->rows() - 4, another_prompt)) << t->dump();
        t->send("n");
        ASSERT_TRUE(t->wait_exit());
        EXPECT_EQ(t->exit_code(), 0);
    }
}

TEST_F(TerminalSizeE2E, AResizeBetweenTwentyFourAndTwentyFiveRowsRepaintsTheRightPicture) {
    pty_terminal& t = wide.start();
    ASSERT_TRUE(t.wait_for([&] { return main_screen_painted(t); })) << t.dump();
    ASSERT_TRUE(t.wait_idle());
    for (std::string_view key : {key_bytes::f2, key_bytes::f1}) {
        SCOPED_TRACE(key == key_bytes::f2 ? "selector" : "help box");
        const cells under = t.block(1, 1, 80, 25);
        t.send(key);
        ASSERT_TRUE(settled(t, under)) << t.dump();
        const cells with_box = t.block(1, 1, 80, 25);
        const picture fitted = of_25_rows(t);
        t.resize(80, 24);
        ASSERT_TRUE(t.wait_for([&] { return shows_on_24_rows(t, fitted); })) << t.dump();
        t.resize(80, 25);
        ASSERT_TRUE(t.wait_for([&] { return t.block(1, 1, 80, 25) == with_box; })) << t.dump();
        // Closed on 24 rows, the screen under the box comes back there.
        t.resize(80, 24);
        ASSERT_TRUE(t.wait_for([&] { return shows_on_24_rows(t, fitted); })) << t.dump();
        ASSERT_TRUE(t.wait_idle());
        t.send(key == key_bytes::f2 ? key_bytes::esc : "x");
        t.resize(80, 25);
        ASSERT_TRUE(t.wait_for([&] { return t.block(1, 1, 80, 25) == under; })) << t.dump();
        ASSERT_TRUE(t.wait_idle());
    }
    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    ASSERT_TRUE(finish_run(t)) << t.dump();
}

TEST_F(TerminalSizeE2E, ASmallerTerminalShowsTheNoticeAndKeysTypedThereReachNobody) {
    pty_terminal& a = wide.start();
    pty_options opt;
    opt.cols = 60;
    opt.rows = 20;
    pty_terminal& b = short_one.start({}, opt);
    ASSERT_TRUE(a.wait_for([&] { return main_screen_painted(a); })) << a.dump();
    ASSERT_TRUE(a.wait_idle());
    ASSERT_TRUE(b.wait_for([&] { return b.text(1, 1).rfind("Pitcard needs a terminal of at least", 0) == 0; }))
        << b.dump();
    std::string notice;
    for (int row = 1; row <= b.rows(); ++row) {
        std::string line = b.text(1, row);
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) break;
        notice += (notice.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(notice,
              "Pitcard needs a terminal of at least 80x24; this one is 60x20. Make the window larger, or press Ctrl-C "
              "to leave.");
    EXPECT_FALSE(b.cursor_visible());

    // Enters that would take fields, letters, an Esc and a function key.
    b.send("\r\r\r\rqx");
    b.send(key_bytes::f2);
    b.send(key_bytes::esc);
    ASSERT_TRUE(b.wait_idle());
    b.send("\r\r");
    b.resize(80, 25);
    ASSERT_TRUE(b.wait_for([&] { return main_screen_painted(b); })) << b.dump();
    ASSERT_TRUE(b.wait_idle());
    EXPECT_EQ(b.block(1, 1, 80, 25), a.block(1, 1, 80, 25)) << b.dump();
    EXPECT_EQ(b.cursor_row(), a.cursor_row());
    EXPECT_EQ(b.cursor_col(), a.cursor_col());
    ASSERT_TRUE(reach_prompt(b, sheet_prompt)) << b.dump();
    ASSERT_TRUE(finish_run(b)) << b.dump();
    a.send(key_bytes::ctrl_c);
    ASSERT_TRUE(a.wait_exit());

    // Ctrl-C at the notice ends the run as in the form: by the signal,
    // the terminal given back, the settings not written.
    const std::string settings = read_file(short_one.settings_file());
    pty_terminal& c = short_one.start({}, opt);
    ASSERT_TRUE(c.wait_for([&] { return c.text(1, 1).rfind("Pitcard needs", 0) == 0; })) << c.dump();
    ASSERT_TRUE(c.wait_idle());
    c.send(key_bytes::ctrl_c);
    ASSERT_TRUE(c.wait_exit()) << c.dump();
    EXPECT_EQ(c.exit_signal(), SIGINT);
    termios tio{};
    ASSERT_TRUE(c.modes(tio));
    EXPECT_TRUE(tio.c_lflag & ICANON);
    EXPECT_TRUE(tio.c_lflag & ECHO);
    EXPECT_FALSE(c.altscreen());
    EXPECT_EQ(read_file(short_one.settings_file()), settings);
}
