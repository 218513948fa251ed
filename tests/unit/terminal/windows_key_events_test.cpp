// The Windows console's key events as key codes: the same codes the
// terminal key decoder gives for the bytes an xterm sends for that key.
#include "terminal/windows_key_events.h"

#include <gtest/gtest.h>

#include <string>

#include "console/keys.h"
#include "terminal/key_decoder.h"

namespace {

namespace cc = console_control;

// Virtual-key codes as the console reports them.
// clang-format off
enum : uint16_t {
    vk_back = 0x08, vk_tab = 0x09, vk_return = 0x0D, vk_shift = 0x10, vk_control = 0x11, vk_menu = 0x12,
    vk_capital = 0x14, vk_escape = 0x1B, vk_prior = 0x21, vk_next = 0x22, vk_end = 0x23, vk_home = 0x24,
    vk_left = 0x25, vk_up = 0x26, vk_right = 0x27, vk_down = 0x28, vk_insert = 0x2D, vk_delete = 0x2E,
    vk_lwin = 0x5B, vk_f1 = 0x70, vk_f2 = 0x71, vk_f10 = 0x79, vk_f11 = 0x7A, vk_f12 = 0x7B,
    vk_numlock = 0x90, vk_lshift = 0xA0, vk_rmenu = 0xA5, vk_oem_4 = 0xDB,
};
// clang-format on

console_key_event down(uint16_t vk, char16_t ch, uint32_t keys = 0) {
    console_key_event e;
    e.virtual_key = vk;
    e.unicode_char = ch;
    e.control_keys = keys;
    return e;
}

// The one key the terminal decoder makes of an xterm's bytes.
int decoded(const std::string& bytes) {
    key_decoder d;
    d.feed(bytes);
    d.timed_out();
    const int key = d.next();
    return d.next() == -1 ? key : -2;
}

}  // namespace

TEST(ConsoleInput, KeysGiveTheTerminalDecodersCodes) {
    // clang-format off
    const struct {
        const char* what;
        console_key_event event;
        std::string xterm;  // what an xterm sends for the same key
    } cases[] = {
        {"a", down('A', u'a'), "a"},
        {"Shift-A", down('A', u'A', cc::shift), "A"},
        {"comma", down(0xBC, u','), ","},
        {"full stop", down(0xBE, u'.'), "."},
        {"Enter", down(vk_return, u'\r'), "\r"},
        {"Ctrl-Enter", down(vk_return, u'\n', cc::left_ctrl), "\n"},
        {"Backspace", down(vk_back, 0x08), "\x7f"},
        {"Ctrl-Backspace", down(vk_back, 0x7F, cc::right_ctrl), "\x08"},
        {"Tab", down(vk_tab, u'\t'), "\t"},
        {"Shift-Tab", down(vk_tab, u'\t', cc::shift), "\x1b[Z"},
        {"Esc", down(vk_escape, 0x1B), "\x1b"},
        {"Ctrl-A", down('A', 0x01, cc::left_ctrl), "\x01"},
        {"F1", down(vk_f1, 0), "\x1bOP"},
        {"F2", down(vk_f2, 0), "\x1bOQ"},
        {"F10", down(vk_f10, 0), "\x1b[21~"},
        {"F11", down(vk_f11, 0), "\x1b[23~"},
        {"F12", down(vk_f12, 0), "\x1b[24~"},
        {"Shift-F1", down(vk_f1, 0, cc::shift), "\x1b[1;2P"},
        {"Ctrl-F2", down(vk_f2, 0, cc::left_ctrl), "\x1b[1;5Q"},
        {"Alt-F12", down(vk_f12, 0, cc::left_alt), "\x1b[24;3~"},
        {"Up", down(vk_up, 0, cc::enhanced), "\x1b[A"},
        {"Down", down(vk_down, 0, cc::enhanced), "\x1b[B"},
        {"Right", down(vk_right, 0, cc::enhanced), "\x1b[C"},
        {"Left", down(vk_left, 0, cc::enhanced), "\x1b[D"},
        {"Home", down(vk_home, 0, cc::enhanced), "\x1b[H"},
        {"End", down(vk_end, 0, cc::enhanced), "\x1b[F"},
        {"PgUp", down(vk_prior, 0, cc::enhanced), "\x1b[5~"},
        {"PgDn", down(vk_next, 0, cc::enhanced), "\x1b[6~"},
        {"Ins", down(vk_insert, 0, cc::enhanced), "\x1b[2~"},
        {"Del", down(vk_delete, 0, cc::enhanced), "\x1b[3~"},
        {"Up on the number pad, Num Lock off", down(vk_up, 0), "\x1b[A"},
        {"Shift-Up", down(vk_up, 0, cc::shift | cc::enhanced), "\x1b[1;2A"},
        {"Ctrl-Left", down(vk_left, 0, cc::left_ctrl | cc::enhanced), "\x1b[1;5D"},
        {"Alt-Home", down(vk_home, 0, cc::left_alt | cc::enhanced), "\x1b[1;3H"},
        {"Ctrl-Del", down(vk_delete, 0, cc::right_ctrl | cc::enhanced), "\x1b[3;5~"},
        {"Alt-X", down('X', u'x', cc::left_alt), "\x1bx"},
        {"Alt-Shift-S", down('S', u'S', cc::left_alt | cc::shift), "\x1bS"},
        {"Alt-1: no code", down('1', u'1', cc::left_alt), "\x1b" "1"},
        {"e acute", down('2', u'\u00E9'), "\xc3\xa9"},
        {"a letter without a code page 437 form", down('A', u'\u0105'), "\xc4\x85"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int expected = decoded(c.xterm);
        EXPECT_EQ(console_key(c.event), expected > 0 ? expected : -1);
    }
}

TEST(ConsoleInput, NamedCodesOfTheFormsKeys) {
    // The codes the form acts on, by name: a slip in both mappings at once
    // would pass the comparison above.
    EXPECT_EQ(console_key(down(vk_f1, 0)), 315);
    EXPECT_EQ(console_key(down(vk_f2, 0)), 316);
    EXPECT_EQ(console_key(down(vk_f10, 0)), 324);
    EXPECT_EQ(console_key(down(vk_up, 0, cc::enhanced)), 328);
    EXPECT_EQ(console_key(down(vk_down, 0, cc::enhanced)), 336);
    EXPECT_EQ(console_key(down(vk_left, 0, cc::enhanced)), 331);
    EXPECT_EQ(console_key(down(vk_right, 0, cc::enhanced)), 333);
    EXPECT_EQ(console_key(down(vk_home, 0, cc::enhanced)), 327);
    EXPECT_EQ(console_key(down(vk_end, 0, cc::enhanced)), 335);
    EXPECT_EQ(console_key(down(vk_insert, 0, cc::enhanced)), 338);
    EXPECT_EQ(console_key(down(vk_delete, 0, cc::enhanced)), 339);
    EXPECT_EQ(console_key(down(vk_f11, 0)), key_f11);
    EXPECT_EQ(console_key(down(vk_f12, 0)), key_f12);
    EXPECT_EQ(console_key(down('Q', u'q', cc::right_alt)), alt_letter_key('q'));
}

TEST(ConsoleInput, AltGrTypesItsCharacter) {
    // The console reports AltGr as right Alt with left Ctrl.
    const uint32_t altgr = cc::right_alt | cc::left_ctrl;
    EXPECT_EQ(console_key(down('Q', u'@', altgr)), '@');  // German layout
    EXPECT_EQ(console_key(down(vk_oem_4, u'\\', altgr)), '\\');
    EXPECT_EQ(console_key(down('2', u'\u00B2', altgr)), 253);                  // superscript two, in code page 437
    EXPECT_EQ(console_key(down('E', u'\u20AC', altgr)), unicode_key(0x20AC));  // no form there: it comes whole
    // Ctrl and Alt with a key that types nothing: no code, as on a terminal.
    EXPECT_EQ(console_key(down('A', 0, cc::left_ctrl | cc::left_alt)), -1);
}

TEST(ConsoleInput, ReleasesModifiersAndUnknownKeysGiveNothing) {
    for (uint16_t vk : {vk_shift, vk_control, vk_menu, vk_capital, vk_lwin, vk_numlock, vk_lshift, vk_rmenu}) {
        SCOPED_TRACE(vk);
        EXPECT_EQ(console_key(down(vk, 0)), -1);
        EXPECT_EQ(console_key(down(vk, 0, cc::shift | cc::left_ctrl | cc::left_alt)), -1);
    }
    console_key_event release = down('A', u'a');
    release.key_down = false;
    EXPECT_EQ(console_key(release), -1);
    release = down(vk_f1, 0);
    release.key_down = false;
    EXPECT_EQ(console_key(release), -1);
    // A character past U+FFFF comes as two halves; without a place to hold
    // the first, neither is a key.
    EXPECT_EQ(console_key(down(0, char16_t(0xD83D))), -1);
    EXPECT_EQ(console_key(down(0, char16_t(0xDE00))), -1);
    // The number pad's 5 with Num Lock off, and keys without a code.
    EXPECT_EQ(console_key(down(0x0C, 0)), -1);
    EXPECT_EQ(console_key(down(0x5D, 0)), -1);
}

// Pasted or typed characters without a code page 437 form, as the console
// sends them (one UTF-16 unit an event, key down and key up), give the
// terminal decoder's codes for the same character's UTF-8.
TEST(ConsoleInput, CharactersWithoutACodePage437FormComeWhole) {
    const struct {
        const char* what;
        std::u16string units;
        std::string xterm;
    } cases[] = {
        {"Cyrillic", u"\u0418", "\xD0\x98"},
        {"CJK", u"\u6F22", "\xE6\xBC\xA2"},
        {"Polish", u"\u0141", "\xC5\x81"},
        {"past U+FFFF, two halves", u"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char16_t held = 0;
        std::vector<int> keys;
        for (char16_t u : c.units) {
            console_key_event e = down(0, u);
            if (const int k = console_key(e, &held); k > 0) keys.push_back(k);
            e.key_down = false;
            if (const int k = console_key(e, &held); k > 0) keys.push_back(k);
        }
        EXPECT_EQ(keys, std::vector<int>{decoded(c.xterm)});
        EXPECT_TRUE(is_unicode_key(keys.empty() ? 0 : keys[0]));
    }
    // A second half without its first, and a first half followed by another
    // character: no key is made of the halves, the character still comes.
    char16_t held = 0;
    EXPECT_EQ(console_key(down(0, char16_t(0xDE00)), &held), -1);
    EXPECT_EQ(console_key(down(0, char16_t(0xD83D)), &held), -1);
    EXPECT_EQ(console_key(down(0, u'x'), &held), 'x');
    EXPECT_EQ(console_key(down(0, char16_t(0xDE00)), &held), -1);
    // C1 control characters are no keys.
    EXPECT_EQ(console_key(down(0, char16_t(0x85)), &held), -1);
}

TEST(ConsoleInput, AltNumberPadCharacterComesWithTheAltRelease) {
    console_key_event e = down(vk_menu, u'\u00E9');
    e.key_down = false;
    EXPECT_EQ(console_key(e), 130);  // e acute
    // Pasted text comes as key events without a virtual key.
    EXPECT_EQ(console_key(down(0, u'\u00FC')), 129);
}
