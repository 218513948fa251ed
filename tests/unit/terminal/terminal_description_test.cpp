// The bytes the backend builds from a terminal's description to hand the
// screen back and to end, on descriptions written by hand.
#include "terminal/terminal_description.h"

#include <gtest/gtest.h>

#include "support/painter_fixtures.h"

namespace {

terminal_description xterm_description() {
    terminal_description d;
    d.paint = xterm_caps();
    d.colours = 256;
    d.colours_reset = "\x1b[39;49m";
    d.keypad_on = "\x1b[?1h\x1b=";
    d.keypad_off = "\x1b[?1l\x1b>";
    d.screen_enter = "\x1b[?1049h\x1b[22;0;0t";
    d.screen_leave = "\x1b[?1049l\x1b[23;0;0t";
    d.cursor_style_reset = "\x1b[2 q";
    return d;
}

}  // namespace

TEST(TerminalDescription, TheCursorShapeGoesBackOnlyWhereTheProgramCanShapeIt) {
    struct row {
        const char* what;
        bool has_style, has_reset;
        const char* reset;
    } rows[] = {
        {"shape and reset", true, true, "\x1b[2 q"},
        {"shape without reset: DECSCUSR 0, the terminal's default", true, false, "\x1b[0 q"},
        {"no shape", false, true, ""},
        {"neither", false, false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        terminal_description d = xterm_description();
        if (!r.has_style) d.paint.cursor_style.clear();
        if (!r.has_reset) d.cursor_style_reset.clear();
        EXPECT_EQ(cursor_style_reset(d), r.reset);
        // Every way out puts it back: a signal or a suspension, and the end.
        const std::string back = hand_back_sequence(d, "");
        const std::string end = closing_sequence_before(d);
        if (*r.reset) {
            EXPECT_NE(back.find(r.reset), std::string::npos);
            EXPECT_NE(end.find(r.reset), std::string::npos);
        } else {
            EXPECT_EQ(back.find(" q"), std::string::npos);
            EXPECT_EQ(end.find(" q"), std::string::npos);
        }
    }
}

TEST(TerminalDescription, HandingBackEndsOnTheShellsScreenWithTheCursorShown) {
    terminal_description d = xterm_description();
    const std::string scroll_reset = "\x1b[?69l\x1b[r";
    std::string back = hand_back_sequence(d, scroll_reset);
    // A paint cut short leaves its region and margins first.
    EXPECT_EQ(back.rfind(scroll_reset, 0), 0u);
    EXPECT_NE(back.find(d.keypad_off), std::string::npos);
    EXPECT_NE(back.find("\x1b[m"), std::string::npos);
    EXPECT_NE(back.find(d.colours_reset), std::string::npos);
    EXPECT_NE(back.find("\x1b[?25h"), std::string::npos);
    EXPECT_EQ(back.substr(back.size() - d.screen_leave.size()), d.screen_leave);
    // Without an alternate screen, the program's screen is cleared instead.
    d.screen_leave.clear();
    back = hand_back_sequence(d, "");
    EXPECT_EQ(back.substr(back.size() - d.paint.clear.size()), d.paint.clear);
}

TEST(TerminalDescription, TheEndClearsTheShellsScreenWhiteOnBlackWhereThereAreColours) {
    terminal_description d = xterm_description();
    EXPECT_EQ(closing_sequence_after(d), "\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J\x1b[m");
    d.colours = 0;
    EXPECT_EQ(closing_sequence_after(d), "\x1b[m\x1b[H\x1b[2J\x1b[m");
}
