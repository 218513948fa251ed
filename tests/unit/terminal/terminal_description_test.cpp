// The bytes the backend builds from a terminal's description to hand the
// screen back and to end, on descriptions written by hand.
#include "terminal/terminal_description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "console/keys.h"
#include "support/painter_fixtures.h"
#include "terminal/terminal_builtin_descriptions.h"
#include "terminal/terminal_render.h"

namespace {

// The common starting point: tests take a copy and clear or set single fields to reach the case
// they need. Fields not assigned here, such as meta_on and auto_margins_on, keep their defaults
// until a test fills them in.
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

// cursor_style says whether the program can change the shape, and cursor_style_reset how the
// terminal undoes it. Only the first decides whether anything is sent: with a style but no reset
// string the result falls back to "\x1b[0 q", and with a reset string but no style it is empty.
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
        // An empty reset cannot be searched for, as find would succeed at once, so these rows
        // check that something is absent instead.
        if (*r.reset) {
            EXPECT_NE(back.find(r.reset), std::string::npos);
            EXPECT_NE(end.find(r.reset), std::string::npos);
        } else {
            // The space and q end every cursor shape sequence, so this catches one with any
            // parameter.
            EXPECT_EQ(back.find(" q"), std::string::npos);
            EXPECT_EQ(end.find(" q"), std::string::npos);
        }
    }
}

TEST(TerminalDescription, HandingBackEndsOnTheShellsScreenWithTheCursorShown) {
    terminal_description d = xterm_description();
    // Turns left and right margins off, then sets the scroll region back to the full height. The
    // caller supplies it, and hand_back_sequence has to put it in front.
    const std::string scroll_reset = "\x1b[?69l\x1b[r";
    std::string back = hand_back_sequence(d, scroll_reset);
    // A paint cut short leaves its region and margins first.
    EXPECT_EQ(back.rfind(scroll_reset, 0), 0u);
    // These four are only required to be present; their order among themselves is left open.
    EXPECT_NE(back.find(d.keypad_off), std::string::npos);
    EXPECT_NE(back.find("\x1b[m"), std::string::npos);
    EXPECT_NE(back.find(d.colours_reset), std::string::npos);
    EXPECT_NE(back.find("\x1b[?25h"), std::string::npos);
    // Leaving the alternate screen must come last, so that the resets before it are done while the
    // program's screen is still up.
    EXPECT_EQ(back.substr(back.size() - d.screen_leave.size()), d.screen_leave);
    // Insert mode is ended too when the terminal has a string for it, since a paint may be
    // interrupted while it is on.
    d.paint.insert_mode_off = "\x1b[4l";
    EXPECT_NE(hand_back_sequence(d, "").find("\x1b[4l"), std::string::npos);
    // Without an alternate screen, the program's screen is cleared instead.
    d.screen_leave.clear();
    back = hand_back_sequence(d, "");
    EXPECT_EQ(back.substr(back.size() - d.paint.clear.size()), d.paint.clear);
}

TEST(TerminalDescription, TheEndClearsTheShellsScreenWhiteOnBlackWhereThereAreColours) {
    terminal_description d = xterm_description();
    // In order: attributes reset, white on black set, cursor home and screen erased, attributes
    // reset again. The colours go before the erase because terminals that erase in the current
    // background fill the blank cells with it.
    EXPECT_EQ(closing_sequence_after(d), "\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J\x1b[m");
    // With no colours the 37 and 40 sequences drop out and the rest stays as it was.
    d.colours = 0;
    EXPECT_EQ(closing_sequence_after(d), "\x1b[m\x1b[H\x1b[2J\x1b[m");
}

namespace {

// Capabilities written out by hand, as a terminfo source holds them.
struct table_source : capability_source {
    // string() hands out pointers into these values, so an entry must not be changed or removed
    // while such a pointer is in use.
    std::map<std::string, std::string> strings;
    std::set<std::string> flags;
    std::map<std::string, int> numbers;
    // A missing capability is nullptr, which is different from one that is present but empty.
    const char* string(const char* name) const override {
        const auto it = strings.find(name);
        return it == strings.end() ? nullptr : it->second.c_str();
    }
    bool flag(const char* name) const override { return flags.count(name) != 0; }
    // Gives -1 for a number that is not there, so the 80 columns below come from describe_terminal
    // and not from this source.
    int number(const char* name) const override {
        const auto it = numbers.find(name);
        return it == numbers.end() ? -1 : it->second;
    }
};

// Finds the key for exactly these bytes, the first entry winning, or -1 when no entry has them.
int key_of(const terminal_description& d, const std::string& bytes) {
    for (const auto& [b, key] : d.keys)
        if (b == bytes) return key;
    return -1;
}

}  // namespace

TEST(TerminalDescription, BuiltFromCapabilitiesWithoutPaddingAndWithTheKeys) {
    table_source t;
    // clang-format off
    t.strings = {{"cup", "\x1b[%i%p1%d;%p2%dH$<5>"}, {"clear", "\x1b[H\x1b[J$<50/*>"}, {"smcup", "\x1b[?1049h"},
                 {"ich", "\x1b[%p1%d@"},          {"kf1", "\x1bOP"},                  {"kcuu1", "\x1bOA"},
                 {"smir", "$<not padding"}};
    // clang-format on
    t.flags = {"am"};
    t.numbers = {{"colors", 8}, {"lines", 30}};
    terminal_description d = describe_terminal(t);
    EXPECT_EQ(d.paint.cursor_address, "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(d.paint.clear, "\x1b[H\x1b[J");
    EXPECT_EQ(d.paint.insert_mode_on, "$<not padding");
    EXPECT_EQ(d.paint.insert_chars, "\x1b[%p1%d@");
    EXPECT_EQ(d.screen_enter, "\x1b[?1049h");
    // The source has no sgr0, and a missing string ends up empty.
    EXPECT_TRUE(d.paint.sgr0.empty());
    EXPECT_EQ(d.colours, 8);
    EXPECT_EQ(d.rows, 30);
    EXPECT_EQ(d.cols, 80);  // none said
    EXPECT_FALSE(d.paint.erase_in_colour);
    EXPECT_TRUE(d.paint.last_cell_scrolls);  // am without xenl
    // With xenl the cursor waits at the right edge after the last column is written, so filling
    // the bottom right cell no longer scrolls the screen.
    t.flags.insert("xenl");
    EXPECT_FALSE(describe_terminal(t).paint.last_cell_scrolls);
    EXPECT_EQ(key_of(d, "\x1bOP"), key_f1);
    EXPECT_EQ(key_of(d, "\x1bOA"), key_up);
    // Only the two keys the source names are in the table; no others are filled in.
    EXPECT_EQ(d.keys.size(), 2u);
}

TEST(TerminalDescription, TheStartTakesTheAlternateScreenAndTheKeypadAndTheEndGivesThemBack) {
    terminal_description d = xterm_description();
    d.paint.insert_mode_off = "\x1b[4l";
    d.auto_margins_on = "\x1b[?7h";
    d.meta_on = "\x1b[?1034h";
    const std::string start = opening_sequence(d, "\x1b[r");
    // Checks the exact order: alternate screen, the caller's scroll reset, attributes off, insert
    // mode off, automatic margins, meta, keypad. Taking the screen first means the settings after
    // it are made on the screen the program will draw on.
    EXPECT_EQ(start, "\x1b[?1049h\x1b[22;0;0t\x1b[r\x1b[m\x1b[4l\x1b[?7h\x1b[?1034h\x1b[?1h\x1b=");
    const std::string end = closing_sequence_before(d);
    // Also fails if the keypad string is missing, because find then returns npos, the largest
    // value.
    EXPECT_LT(end.find(d.keypad_off), end.find(d.screen_leave));
    EXPECT_EQ(end.substr(end.size() - d.screen_leave.size()), d.screen_leave);
}

// Each row holds what sets a terminal apart: its colours, whether it has an alternate screen, and
// the bytes of F1. The linux row differs in F1, and linux and vt220 have no alternate screen to
// enter.
TEST(BuiltinDescriptions, EachNamedTerminalCanDrawTheFormAndReadItsKeys) {
    const struct {
        const char* type;
        colour_mode colours;
        bool alternate_screen;
        const char* f1;
    } terminals[] = {
        {"xterm-256color", colour_mode::sixteen, true, "\x1bOP"}, {"xterm", colour_mode::eight, true, "\x1bOP"},
        {"linux", colour_mode::eight, false, "\x1b[[A"},          {"screen", colour_mode::eight, true, "\x1bOP"},
        {"tmux-256color", colour_mode::sixteen, true, "\x1bOP"},  {"vt220", colour_mode::none, false, "\x1bOP"},
    };
    for (const auto& t : terminals) {
        SCOPED_TRACE(t.type);
        const capability_source* source = builtin_description(t.type);
        ASSERT_NE(source, nullptr);
        const terminal_description d = describe_terminal(*source);
        EXPECT_FALSE(d.paint.cursor_address.empty());
        EXPECT_FALSE(d.paint.clear.empty());
        EXPECT_FALSE(d.paint.sgr0.empty());
        EXPECT_FALSE(d.paint.cursor_hide.empty());
        EXPECT_EQ(colours_of(d), t.colours);
        EXPECT_EQ(d.screen_enter.empty(), !t.alternate_screen);
        EXPECT_FALSE(d.paint.last_cell_scrolls);
        EXPECT_EQ(key_of(d, t.f1), key_f1);
        // The bytes for these keys differ between terminals, so it is enough that some entry leads
        // to each of them.
        for (int key : {key_f2, key_up, key_down, key_left, key_right, key_del}) {
            bool found = false;
            for (const auto& k : d.keys) found = found || k.second == key;
            EXPECT_TRUE(found) << key;
        }
    }
    // A name must match exactly, including its case; a name that merely begins like a known one
    // gives nullptr.
    EXPECT_EQ(builtin_description("xterm-kitty"), nullptr);
    EXPECT_EQ(builtin_description(""), nullptr);
    EXPECT_EQ(builtin_description("XTERM"), nullptr);
}

TEST(BuiltinDescriptions, TheXtermLikeOneClaimsOnlyWhatXtermsLikenessesShare) {
    // Used for types that nothing else describes, so it has to leave out what only some of these
    // terminals support, such as left and right margins.
    const terminal_description d = describe_terminal(xterm_like_description());
    EXPECT_EQ(colours_of(d), colour_mode::sixteen);
    EXPECT_EQ(d.screen_enter, "\x1b[?1049h");
    EXPECT_EQ(d.screen_leave, "\x1b[?1049l");
    EXPECT_FALSE(d.paint.erase_in_colour);  // blanks are written, not erased
    EXPECT_TRUE(d.paint.lr_margins.empty());
    EXPECT_TRUE(d.meta_on.empty());
    EXPECT_FALSE(d.paint.cursor_style.empty());
    EXPECT_EQ(key_of(d, "\x1bOP"), key_f1);
    EXPECT_EQ(key_of(d, "\x1bOQ"), key_f2);
    EXPECT_EQ(key_of(d, "\x1bOA"), key_up);
    EXPECT_EQ(key_of(d, "\x1b[3~"), key_del);
}
