/*
 * Feeds terminal bytes to key_decoder and checks the key codes and mode reports that come out.
 * Most cases are rows of a table run through decode_all, which feeds, drains both outputs, ends
 * the Esc wait and drains again. Each row is decoded in one read and again byte by byte, and both
 * runs must give the same lists. The tests after the table look at the state between two feeds:
 * what is held back, what the timeout releases, and how sequences registered with add_sequence mix
 * with the built-in ones. The last test checks modified_key on its own, without a decoder.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

// gtest prints a mode_report through this when a comparison fails; {69, 2, true} reads "mode ?69
// value 2", and the question mark is left out for an ANSI mode.
std::ostream& operator<<(std::ostream& os, const mode_report& r) {
    return os << "mode " << (r.dec_private ? "?" : "") << r.mode << " value " << r.value;
}

namespace {

// Keys and reports come from two separate calls, next() and next_report(), so a case checks the
// order within each list but not between a key and a report.
struct decoded {
    std::vector<int> keys;
    std::vector<mode_report> reports;
};

// Every key and report the decoder hands out for the bytes, with the Esc
// wait ended once at the close (as the backend does when nothing more comes).
decoded decode_all(const std::string& bytes, bool utf8 = true, bool byte_by_byte = false) {
    key_decoder d(utf8);
    decoded out;
    std::vector<int>& keys = out.keys;
    // Runs after every feed, so in the byte-by-byte run a key given out too early, from half a
    // sequence, lands in the list and fails the case. The key loop ends at the first value that is
    // not positive; next() gives -1 when nothing is ready.
    auto take = [&] {
        for (int k; (k = d.next()) > 0;) keys.push_back(k);
        for (mode_report r; d.next_report(r);) out.reports.push_back(r);
    };
    if (byte_by_byte) {
        for (char c : bytes) {
            d.feed(std::string(1, c));
            take();
        }
    } else {
        d.feed(bytes);
        take();
    }
    // Settles what is still held: a lone Esc becomes key_esc, while an unfinished "\x1b[1;" gives
    // nothing. The second take() is needed to collect what this releases.
    d.timed_out();
    take();
    // Nothing may stay pending after the timeout, whatever the bytes were. This is an EXPECT
    // because gtest's ASSERT macros only work in functions returning void.
    EXPECT_FALSE(d.waiting());
    return out;
}

std::vector<int> decode(const std::string& bytes, bool utf8 = true, bool byte_by_byte = false) {
    return decode_all(bytes, utf8, byte_by_byte).keys;
}

// One row of the table. Keys beyond the plain characters are partly written as 256 plus a code,
// which keeps them apart from the byte values 0 to 255.
struct key_case {
    // Also becomes part of the gtest test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // A row with a NUL byte needs the string constructor with a length, as in nul_dropped. A
    // literal is split after a hex escape when the next character is a hex digit: "\x1b" "a" is
    // Esc and a, but "\x1ba" would be read as one escape.
    std::string bytes;
    std::vector<int> keys;
    // Empty by default, so a row that names no reports also checks that none came.
    std::vector<mode_report> reports = {};
};

std::ostream& operator<<(std::ostream& os, const key_case& c) { return os << c.name; }

// clang-format off
const key_case cases[] = {
    // Characters.
    {"plain", "aZ9 ,.", {'a', 'Z', '9', ' ', ',', '.'}},
    {"utf8_accents", "\xC3\xA9\xC3\xBC\xC3\x87", {130, 129, 128}},  // é ü Ç
    {"utf8_box_and_block", "\xE2\x95\x94\xE2\x96\x88", {201, 219}},
    // Characters without a code page 437 form come whole, by code point.
    {"utf8_without_cp437_form", "a\xE2\x82\xAC" "b", {'a', unicode_key(0x20AC), 'b'}},  // the euro sign
    {"utf8_cyrillic_cjk_polish", "\xD0\x98\xE6\xBC\xA2\xC5\x81", {unicode_key(0x418), unicode_key(0x6F22),
                                                                 unicode_key(0x141)}},
    {"utf8_four_bytes", "\xF0\x9F\x98\x80x", {unicode_key(0x1F600), 'x'}},
    {"utf8_c1_control_dropped", "\xC2\x85\xC2\x9Bx", {'x'}},
    {"utf8_surrogate_dropped", "\xED\xA0\x80y", {'y'}},
    {"utf8_broken", "\xC3x\x80\xFFy", {'x', 'y'}},
    {"utf8_overlong_dropped", "\xC0\xAF\xE0\x80\xAFz", {'z'}},
    {"cr_and_lf", "\r\n", {key_enter, key_enter}},
    {"tab", "\t", {key_tab}},
    {"ctrl_h_and_del", "\x08\x7F", {key_backspace, key_backspace}},
    {"ctrl_letters_pass", "\x01\x19", {1, 25}},
    {"nul_dropped", std::string("\0q", 2), {'q'}},
    // xterm, normal and application cursor mode.
    {"xterm_arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {key_up, key_down, key_right, key_left}},
    {"xterm_app_arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {key_up, key_down, key_right, key_left}},
    {"xterm_home_end", "\x1b[H\x1b[F\x1bOH\x1bOF", {key_home, key_end, key_home, key_end}},
    {"xterm_f1_f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {key_f1, key_f2, key_f3, key_f4}},
    {"vt220_f1_f4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {key_f1, key_f2, key_f3, key_f4}},
    {"f5_f12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {key_f5, key_f6, key_f7, key_f8, key_f9, key_f10, key_f11, key_f12}},
    {"editing_keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key_ins, key_del, key_pgup, key_pgdn}},
    {"vt220_and_rxvt_home_end", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {key_home, key_end, key_home, key_end}},
    {"shift_tab", "\x1b[Z", {key_shift_tab}},
    // Linux console.
    {"linux_f1_f5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {key_f1, key_f2, key_f3, key_f4, key_f5}},
    {"linux_home_end", "\x1b[1~\x1b[4~", {key_home, key_end}},
    // Modifiers, as an enhanced PC keyboard reported them.
    {"shift_arrow_is_arrow", "\x1b[1;2A", {key_up}},
    {"ctrl_arrows", "\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5B", {256 + 115, 256 + 116, 256 + 141, 256 + 145}},
    {"alt_arrow", "\x1b[1;3A", {256 + 152}},
    {"ctrl_alt_is_alt", "\x1b[1;7D", {256 + 155}},
    {"ctrl_del_and_shift_f5", "\x1b[3;5~\x1b[15;2~", {256 + 147, 256 + 88}},
    {"modified_f1_csi_and_ss3", "\x1b[1;2P\x1bO5P", {256 + 84, 256 + 94}},
    {"rxvt_modified", "\x1b[a\x1bOd\x1b[5^\x1b[3$", {key_up, 256 + 115, 256 + 132, key_del}},
    {"keypad_application", "\x1bOM\x1bOp\x1bOy\x1bOk", {key_enter, '0', '9', '+'}},
    // Alt with a letter.
    {"alt_letters", "\x1bx\x1b" "a\x1bZ", {256 + 45, 256 + 30, 256 + 44}},
    {"alt_o_alone", "\x1bO", {256 + 24}},
    {"alt_other_swallowed", "\x1b" "1\x1b\r\x1b\xC3\xA9k", {'k'}},
    // Esc.
    {"lone_esc", "\x1b", {key_esc}},
    {"esc_esc", "\x1b\x1b", {key_esc, key_esc}},
    {"esc_esc_then_key", "\x1b\x1b[A", {key_esc, key_up}},
    // Unknown sequences leave no typed characters behind.
    {"unknown_csi", "\x1b[99~x\x1b[?1;2cy\x1b[200~z", {'x', 'y', 'z'}},
    {"unknown_ss3_and_intermediate", "\x1bOzq\x1b[2 qr", {'q', 'r'}},
    {"unfinished_csi", "\x1b[1;", {}},
    {"csi_cut_by_control", "\x1b[1\rs", {key_enter, 's'}},
    {"endless_csi", "\x1b[" + std::string(100, '1') + "~w", {'w'}},
    // The terminal's reports on its modes are no keys and type nothing.
    {"mode_report_dec", "\x1b[?69;2$y", {}, {{69, 2, true}}},
    {"mode_report_ansi", "\x1b[4;1$y", {}, {{4, 1, false}}},
    {"mode_reports_among_keys", "a\x1b[?69;1$y\x1b[Ab\x1b[?2004;0$yc",
     {'a', key_up, 'b', 'c'}, {{69, 1, true}, {2004, 0, true}}},
    {"mode_report_after_lone_esc", "\x1b\x1b[?69;3$yk", {key_esc, 'k'}, {{69, 3, true}}},
    {"mode_report_cut_by_control", "\x1b[?69;2\rz", {key_enter, 'z'}},
    {"malformed_reports_swallowed", "\x1b[?69$yq\x1b[?69;2;1$yr\x1b[?;2$ys\x1b[>69;2$yt\x1b[?69;2%yu\x1b[?69;123456$yv",
     {'q', 'r', 's', 't', 'u', 'v'}},
    {"rxvt_shift_key_then_y", "\x1b[2$y", {key_ins, 'y'}},
};
// clang-format on

class KeyDecoding : public ::testing::TestWithParam<key_case> {};

TEST_P(KeyDecoding, WholeAndByteByByte) {
    const key_case& c = GetParam();
    // Where a read happens to cut the bytes must not change the result, so both runs are held
    // against the same expected lists.
    for (const bool byte_by_byte : {false, true}) {
        const decoded got = decode_all(c.bytes, true, byte_by_byte);
        const char* how = byte_by_byte ? "one byte per read" : "in one read";
        EXPECT_EQ(got.keys, c.keys) << how;
        EXPECT_EQ(got.reports, c.reports) << how;
    }
}

INSTANTIATE_TEST_SUITE_P(terminal_bytes, KeyDecoding, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoder, HoldsAPrefixUntilTheRestOrTheTimeout) {
    key_decoder d;
    d.feed("\x1b");
    EXPECT_EQ(d.next(), -1);  // Esc might start a sequence
    EXPECT_TRUE(d.waiting());
    d.feed("[");
    d.feed("1;5");
    EXPECT_EQ(d.next(), -1);
    d.feed("C");
    // The 5 in "\x1b[1;5C" is 1 plus 4 for Ctrl and the C is the right arrow, so three feeds
    // together make one Ctrl+Right.
    EXPECT_EQ(d.next(), 256 + 116);
    EXPECT_FALSE(d.waiting());

    d.feed("\xC3");  // half a character
    EXPECT_TRUE(d.waiting());
    d.feed("\xA9");
    EXPECT_EQ(d.next(), 130);

    d.feed("\x1b");
    d.timed_out();
    EXPECT_EQ(d.next(), key_esc);
    // The timeout turns the Esc into one key and no more.
    EXPECT_EQ(d.next(), -1);
}

TEST(KeyDecoder, ReportSplitAcrossReadsWhileALoneEscIsTimed) {
    key_decoder d;
    mode_report r;
    d.feed("\x1b");  // the user's Esc, its wait running
    EXPECT_TRUE(d.waiting());
    d.feed("\x1b[?6");  // the answer starts: the first Esc was the key
    EXPECT_EQ(d.next(), key_esc);
    EXPECT_TRUE(d.waiting());
    d.feed("9;2$");
    // Only the final y is missing here. The collected "\x1b[?69;2$" must show up neither as a
    // report nor as typed characters.
    EXPECT_FALSE(d.next_report(r));
    EXPECT_EQ(d.next(), -1);
    // The y completes the report and the x after it is an ordinary key, so one read feeds both
    // outputs.
    d.feed("yx");
    ASSERT_TRUE(d.next_report(r));
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ(r, (mode_report{69, 2, true}));
    EXPECT_FALSE(d.next_report(r));
    EXPECT_EQ(d.next(), 'x');
    EXPECT_EQ(d.next(), -1);
    EXPECT_FALSE(d.waiting());
}

TEST(KeyDecoder, UnreadReportsKeepTheNewest) {
    key_decoder d;
    std::string many;
    // Forty complete reports for modes 1 to 40 arrive in one read, with none fetched in between.
    for (int i = 1; i <= 40; ++i) many += "\x1b[?" + std::to_string(i) + ";1$y";
    d.feed(many);
    std::vector<int> modes;
    for (mode_report r; d.next_report(r);) modes.push_back(r.mode);
    ASSERT_FALSE(modes.empty());
    // The exact limit is left to the decoder: the test asks only that some reports were dropped
    // and that mode 40, the last to arrive, was kept.
    EXPECT_LT(modes.size(), 40u);  // held within bounds
    EXPECT_EQ(modes.back(), 40);
    EXPECT_EQ(d.next(), -1);
}

TEST(KeyDecoder, TerminalStringsComeFirst) {
    key_decoder d;
    d.add_sequence("\x1b[1~", key_home);
    d.add_sequence("\x1b[25~", key_f12);  // a string of its own for a key
    d.add_sequence("\x1b"
                   "Ex",
                   key_del);      // a string the built-in forms would not know
    // The proof is the last x of the feed below, which must come out as 'x' and not as key_f1.
    d.add_sequence("x", key_f1);  // not an escape sequence: ignored
    // The first x completes the registered "\x1b" "Ex" and gives key_del; the second stands alone.
    d.feed("\x1b[25~\x1b"
           "Exx");
    EXPECT_EQ(d.next(), key_f12);
    EXPECT_EQ(d.next(), key_del);
    EXPECT_EQ(d.next(), 'x');
    // A prefix of a terminal string waits for the rest.
    d.feed("\x1b"
           "E");
    EXPECT_TRUE(d.waiting());
    d.feed("x");
    EXPECT_EQ(d.next(), key_del);
}

TEST(KeyDecoder, NestedTerminalStringsDoNotDependOnHowTheBytesArrive) {
    // Builds a fresh decoder for each call, so only the way the bytes are divided into reads
    // differs between the checks.
    auto keys_of = [](std::vector<std::string> reads) {
        key_decoder d;
        d.add_sequence("\x1b[5", key_pgup);  // one string of the terminal's is the start of another
        d.add_sequence("\x1b[5X", key_f9);
        std::vector<int> keys;
        for (const auto& r : reads) {
            d.feed(r);
            for (int k; (k = d.next()) != -1;) keys.push_back(k);
        }
        d.timed_out();
        for (int k; (k = d.next()) != -1;) keys.push_back(k);
        return keys;
    };
    EXPECT_EQ(keys_of({"\x1b[5X"}), std::vector<int>{key_f9});
    // After the first read "\x1b[5" already matches key_pgup, but it must be held because
    // "\x1b[5X" may follow. Giving it out at once would yield key_pgup and a stray X.
    EXPECT_EQ(keys_of({"\x1b[5", "X"}), std::vector<int>{key_f9});
    EXPECT_EQ(keys_of({"\x1b[5"}), std::vector<int>{key_pgup});  // the shorter one once time is up
}

TEST(KeyDecoder, HighBytesPassWithoutUtf8) {
    // With UTF-8 off each high byte is a key of its own value; 0xE9 does not wait for continuation
    // bytes.
    EXPECT_EQ(decode("\xE9\x82\xFF", false), (std::vector<int>{0xE9, 0x82, 0xFF}));
    // Escape sequences and Alt with a letter work the same in this mode.
    EXPECT_EQ(decode("\x1b[A\x1bq", false), (std::vector<int>{key_up, 256 + 16}));
}

// The second number is the modifier parameter of a sequence: 1 plus 1 for Shift, 2 for Alt and 4
// for Ctrl, so 6 is Ctrl with Shift. A pair without a code of its own gives the key back
// unchanged, as Shift+Left, or 'a' with 5.
TEST(ModifiedKey, TableOfTheEnhancedKeyboard) {
    struct row {
        int key, mod, expected;
    } rows[] = {
        {key_left, 1, key_left},  {key_left, 2, key_left},           {key_left, 5, 256 + 115},
        {key_home, 5, 256 + 119}, {key_end, 3, 256 + 159},           {key_pgdn, 5, 256 + 118},
        {key_f10, 2, 256 + 93},   {key_f11, 5, 256 + 137},           {key_f12, 3, 256 + 140},
        {key_ins, 6, 256 + 146},  {key_shift_tab, 5, key_shift_tab}, {'a', 5, 'a'},
    };
    for (const auto& r : rows) EXPECT_EQ(modified_key(r.key, r.mod), r.expected) << r.key << " mod " << r.mod;
}

}  // namespace
