// Which description the program draws with: the system's terminfo first,
// then one it carries, and what it refuses; and the carried ones against
// the system's own where the system has them.
#include <gtest/gtest.h>

#include <string>

#include "terminal/posix/terminal_backend_probe.h"
#include "terminal/posix/terminfo_reader.h"
#include "terminal/terminal_builtin_descriptions.h"

// Each row gives a value of TERM, whether a description must be found for it, and a fragment of
// the message expected. A null type stands for the variable not being set. In the last row the Esc
// inside the name must appear as a question mark, so that printing the note cannot send a control
// sequence to the terminal.
TEST(TerminalChoice, TheSystemsDescriptionFirstThenTheXtermLikeOneWithANote) {
    const struct {
        const char* type;
        bool usable;
        const char* in_error;  // or, when usable, in the note ("" for none)
    } cases[] = {
        {nullptr, false, "TERM is not set"},
        {"", false, "TERM is not set"},
        {"dumb", false, "TERM=dumb"},
        {"unknown", false, "TERM=unknown"},
        {"xterm-256color", true, ""},
        {"no-such-terminal-type", true, "TERM=no-such-terminal-type"},
        {"xterm-kitty\x1b[2J", true, "TERM=xterm-kitty?[2J"},  // shown printable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "(not set)");
        chosen_description chosen;
        std::string error;
        // Stops the whole test on a mismatch, since the checks below read either the error or the
        // description depending on this result.
        ASSERT_EQ(choose_terminal_description(c.type, chosen, error), c.usable) << error;
        if (!c.usable) {
            EXPECT_NE(error.find(c.in_error), std::string::npos) << error;
            continue;
        }
        EXPECT_FALSE(chosen.description.paint.cursor_address.empty());
        // The empty fragment needs its own exact comparison: find("") succeeds on any text and
        // would let an unwanted note pass.
        if (!*c.in_error) {
            EXPECT_EQ(chosen.note, "");
            continue;
        }
        EXPECT_NE(chosen.note.find(c.in_error), std::string::npos) << chosen.note;
        EXPECT_NE(chosen.note.find("ncurses-term"), std::string::npos) << chosen.note;
        // The note has to stay on a single line.
        EXPECT_EQ(chosen.note.find('\n'), std::string::npos);
        EXPECT_EQ(chosen.description.screen_enter, "\x1b[?1049h");  // the xterm-like one
    }
}

// Compares the carried descriptions field by field with what the system's terminfo gives, so a
// capability changed on one side only is reported under its type. The rows and cols of the
// description are not compared.
TEST(TerminalChoice, EachCarriedDescriptionIsTheSystemsOwnWhereItHasOne) {
    int compared = 0;
    for (const char* type : {"xterm-256color", "xterm", "linux", "screen", "tmux-256color", "vt220"}) {
        SCOPED_TRACE(type);
        terminal_description s;
        // A type the system lacks is passed over, and compared counts the ones that were really
        // checked.
        if (!read_system_description(type, s)) continue;
        ++compared;
        // builtin_description returns nullptr for a name it does not carry, and the result is
        // dereferenced here, so a type may be added to the list above only if it has a carried
        // description.
        const terminal_description b = describe_terminal(*builtin_description(type));
        const paint_caps &sp = s.paint, &bp = b.paint;
        EXPECT_EQ(bp.clear, sp.clear);
        EXPECT_EQ(bp.sgr0, sp.sgr0);
        EXPECT_EQ(bp.bold, sp.bold);
        EXPECT_EQ(bp.reverse, sp.reverse);
        EXPECT_EQ(bp.cursor_hide, sp.cursor_hide);
        EXPECT_EQ(bp.cursor_show, sp.cursor_show);
        EXPECT_EQ(bp.cursor_address, sp.cursor_address);
        EXPECT_EQ(bp.cursor_left, sp.cursor_left);
        EXPECT_EQ(bp.set_fg, sp.set_fg);
        EXPECT_EQ(bp.set_bg, sp.set_bg);
        EXPECT_EQ(bp.cursor_style, sp.cursor_style);
        EXPECT_EQ(bp.erase_chars, sp.erase_chars);
        EXPECT_EQ(bp.clear_line_end, sp.clear_line_end);
        EXPECT_EQ(bp.scroll_region, sp.scroll_region);
        EXPECT_EQ(bp.lr_margins, sp.lr_margins);
        EXPECT_EQ(bp.clear_margins, sp.clear_margins);
        EXPECT_EQ(bp.insert_line, sp.insert_line);
        EXPECT_EQ(bp.delete_line, sp.delete_line);
        EXPECT_EQ(bp.scroll_up_n, sp.scroll_up_n);
        EXPECT_EQ(bp.scroll_down_n, sp.scroll_down_n);
        EXPECT_EQ(bp.insert_char, sp.insert_char);
        EXPECT_EQ(bp.insert_chars, sp.insert_chars);
        EXPECT_EQ(bp.insert_mode_on, sp.insert_mode_on);
        EXPECT_EQ(bp.insert_mode_off, sp.insert_mode_off);
        EXPECT_EQ(bp.erase_in_colour, sp.erase_in_colour);
        EXPECT_EQ(bp.last_cell_scrolls, sp.last_cell_scrolls);
        EXPECT_EQ(b.colours, s.colours);
        EXPECT_EQ(b.colours_reset, s.colours_reset);
        EXPECT_EQ(b.keypad_on, s.keypad_on);
        EXPECT_EQ(b.keypad_off, s.keypad_off);
        EXPECT_EQ(b.screen_enter, s.screen_enter);
        EXPECT_EQ(b.screen_leave, s.screen_leave);
        EXPECT_EQ(b.cursor_style_reset, s.cursor_style_reset);
        EXPECT_EQ(b.meta_on, s.meta_on);
        EXPECT_EQ(b.auto_margins_on, s.auto_margins_on);
        // Covers the whole key table, so an extra key on either side fails as well as a differing
        // one.
        EXPECT_EQ(b.keys, s.keys);
    }
    // Without this, a machine that has none of the types would report a pass although nothing was
    // compared.
    if (compared == 0) GTEST_SKIP() << "the system describes none of them";
}
