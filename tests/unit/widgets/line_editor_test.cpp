#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/keys.h"
#include "widgets/key_reader.h"
#include "platform/conventions.h"
#include "support/headless_backend.h"
#include "support/help_box_scope.h"
#include "support/test_files.h"
#include "widgets/line_editor.h"

namespace {

constexpr int col = 25;
constexpr uint8_t active = 112, idle = 31;

// The form's two file rows, as it passes their lookups.
constexpr file_lookup hotlap_lookup{"Hotlap Files", "*.HL?"};
constexpr file_lookup setup_lookup{"Setup Files", "*.CS?"};
const file_lookup* lookup_for(int row) { return row == 4 ? &hotlap_lookup : row == 5 ? &setup_lookup : nullptr; }

// The editor on a caller's buffer of size bytes, as the form's record
// holds its texts.
int edit_buf(int column, int row, char* buf, size_t size, int width, int active_attr, int idle_attr,
             const file_lookup* lookup = nullptr) {
    if (size == 0) return key_esc;
    std::string text(buf, strnlen(buf, size));
    const int key = edit_field(column, row, text, lookup ? text_kind::file_name : text_kind::free_text, size - 1, width,
                               active_attr, idle_attr, lookup);
    std::memcpy(buf, text.c_str(), std::min(text.size(), size - 1) + 1);
    buf[size - 1] = 0;
    return key;
}

// The headless backend answers kbhit with its whole script, which the
// editor would drop as typed ahead. Here kbhit sees only the keys put in
// `ahead`; the script arrives on the blocking reads.
class editor_backend : public headless_backend {
public:
    std::deque<int> ahead;
    int next_key(bool wait) override {
        if (!ahead.empty()) {
            int k = ahead.front();
            ahead.pop_front();
            return k;
        }
        if (!wait) return -1;
        return headless_backend::next_key(true);
    }
};

class editor_console {
public:
    editor_console() { console_attach(&backend); }
    ~editor_console() { console_attach(&con_.keys()); }
    editor_backend backend;

private:
    headless_console con_;  // resets the console; built before backend is attached
};

// Fills a row with '#' so that any cell written past a field shows.
void mark_row(int row) {
    for (int c = 1; c <= screen_cols; ++c) {
        gotoxy(c, row);
        putch('#');
    }
}

struct edit_result {
    int key;
    std::string text;
    int p;  // cursor index after the edit
};

edit_result run_edit(int row, const std::string& start, int width, const std::vector<int>& keys,
                     text_kind kind = text_kind::free_text, size_t longest = 59) {
    editor_console con;
    for (int k : keys) con.backend.push(k);
    edit_result r;
    r.text = start;
    r.key = edit_field(col, row, r.text, kind, longest, width, active, idle);
    r.p = console_screen().cursor_col + 1 - col;
    EXPECT_EQ(console_screen().cursor_row + 1, row);
    EXPECT_EQ(con.backend.starved_reads, 0) << "the edit did not end on its script";
    return r;
}

std::vector<int> typed(const char* s, std::vector<int> then = {key_enter}) {
    std::vector<int> out;
    for (const char* c = s; *c; ++c) out.push_back((unsigned char)*c);
    out.insert(out.end(), then.begin(), then.end());
    return out;
}

std::vector<int> cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string sixty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567";

struct key_case {
    const char* what;
    std::string start;
    int width;
    std::vector<int> keys;
    int key;
    std::string text;
    int p;
};

// clang-format off
const std::vector<key_case> key_cases = {
    {"empty field, enter", "", 12, {key_enter}, key_enter, "", 0},
    {"empty field, moves and deletions do nothing", "", 12,
     {key_backspace, key_del, key_left, key_right, key_home, key_end, key_enter}, key_enter, "", 0},
    {"typing into an empty field", "", 12, typed("1:23"), key_enter, "1:23", 4},
    {"the eleventh character leaves the cursor on the last cell", "", 12, typed("ABCDEFGHIJK"), key_enter,
     "ABCDEFGHIJK", 11},
    {"typing goes on past the field's end", "", 12, typed("ABCDEFGHIJKLMN"), key_enter, "ABCDEFGHIJKLMN", 11},
    {"in overwrite too", "", 12, cat({key_ins}, typed("ABCDEFGHIJKLMN")), key_enter, "ABCDEFGHIJKLMN", 11},
    {"insert in the middle", "ACD", 12, {key_home, key_right, 'B', key_enter}, key_enter, "ABCD", 2},
    {"overwrite in the middle", "ABCD", 12, {key_ins, key_home, key_right, 'x', key_enter}, key_enter, "AxCD", 2},
    {"overwrite at the end appends", "ABCD", 12, {key_ins, 'E', key_enter}, key_enter, "ABCDE", 5},
    {"ins twice is insert again", "ABCD", 12, {key_ins, key_ins, key_home, 'x', key_enter}, key_enter, "xABCD", 1},
    {"end keeps the mode", "ABCD", 12, {key_ins, key_end, key_home, 'x', key_enter}, key_enter, "xBCD", 1},
    {"backspace in the middle", "ABCD", 12, {key_left, key_backspace, key_enter}, key_enter, "ABD", 2},
    {"backspace at the start does nothing", "ABCD", 12, {key_home, key_backspace, key_enter}, key_enter, "ABCD", 0},
    {"del under the cursor", "ABCD", 12, {key_home, key_del, key_enter}, key_enter, "BCD", 0},
    {"del at the end does nothing", "ABCD", 12, {key_del, key_enter}, key_enter, "ABCD", 4},
    {"right stops at the end of the text", "AB", 12, {key_home, key_right, key_right, key_right, key_enter},
     key_enter, "AB", 2},
    {"left stops at the start", "AB", 12, {key_left, key_left, key_left, key_enter}, key_enter, "AB", 0},
    {"end on a text of 60 in 50 cells", sixty, 50, {key_home, key_end, key_enter}, key_enter, sixty, 49},
    {"right stops beside the end mark", sixty, 50, cat(cat({key_home}, std::vector<int>(55, key_right)), {key_esc}),
     key_esc, sixty, 48},
    {"keys without an action", "AB", 12, {1, 7, 10, 12, 26, 31, key_shift_tab, key_f3, key_pgup, key_f12, key_enter},
     key_enter, "AB", 2},
    {"tab accepts", "AB", 12, {'C', key_tab}, key_tab, "ABC", 3},
    {"f10 accepts", "AB", 12, {'C', key_f10}, key_f10, "ABC", 3},
    {"up accepts", "AB", 12, {'C', key_up}, key_up, "ABC", 3},
    {"down accepts", "AB", 12, {'C', key_down}, key_down, "ABC", 3},
    {"esc after edits keeps the text", "ABCD", 12, {key_backspace, 'x', key_home, key_del, key_esc}, key_esc, "ABCD",
     0},
    {"ctrl-y empties the field", "ABCD", 12, {key_home, key_right, key_ctrl_y, key_enter}, key_enter, "", 0},
    {"ctrl-y then typing", "ABCD", 12, {key_ctrl_y, 'x', 'y', key_enter}, key_enter, "xy", 2},
    {"ctrl-y empties a text longer than the field", sixty, 50, {key_ctrl_y, 'a', key_enter}, key_enter, "a",
     1},
    {"esc undoes ctrl-y", "ABCD", 12, {key_ctrl_y, 'x', key_esc}, key_esc, "ABCD", 1},
    {"characters above 127 are typed", "", 12, {0x84, 0xE1, key_enter}, key_enter, "\x84\xE1", 2},
    {"f2 off the file rows does nothing", "*.HL?", 12, {key_f2, key_enter}, key_enter, "*.HL?", 5},
};
// clang-format on

}  // namespace

TEST(EditField, KeySequences) {
    for (const auto& c : key_cases) {
        SCOPED_TRACE(c.what);
        edit_result r = run_edit(8, c.start, c.width, c.keys);
        EXPECT_EQ(r.key, c.key) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_EQ(r.p, c.p) << c.what;
    }
}

// Every key works on the whole text, whatever its length against the
// field's width: a text shorter than the field, one that fills it and one
// longer than it, each after the same keys.
TEST(EditField, KeysWorkOnTheWholeText) {
    constexpr int width = 10;
    const std::string shorter = "ABCDEFG", full = "ABCDEFGHIJ", longer = "ABCDEFGHIJKLMN";
    const std::vector<int> right_ten = cat({key_home}, std::vector<int>(10, key_right));
    struct row {
        const char* keys_what;
        std::vector<int> keys;  // then Enter
        std::string on_shorter, on_full, on_longer;
    };
    const row rows[] = {
        {"a character", {'x'}, "ABCDEFGx", "ABCDEFGHIJx", "ABCDEFGHIJKLMNx"},
        {"Ins, a character", {key_ins, 'x'}, "ABCDEFGx", "ABCDEFGHIJx", "ABCDEFGHIJKLMNx"},
        {"Backspace", {key_backspace}, "ABCDEF", "ABCDEFGHI", "ABCDEFGHIJKLM"},
        {"Del", {key_del}, shorter, full, longer},
        {"Left, Del", {key_left, key_del}, "ABCDEF", "ABCDEFGHI", "ABCDEFGHIJKLM"},
        {"Left, Backspace", {key_left, key_backspace}, "ABCDEG", "ABCDEFGHJ", "ABCDEFGHIJKLN"},
        {"Home, a character", {key_home, 'x'}, "xABCDEFG", "xABCDEFGHIJ", "xABCDEFGHIJKLMN"},
        {"Home, Ins, a character", {key_home, key_ins, 'x'}, "xBCDEFG", "xBCDEFGHIJ", "xBCDEFGHIJKLMN"},
        {"Home, Del", {key_home, key_del}, "BCDEFG", "BCDEFGHIJ", "BCDEFGHIJKLMN"},
        {"Home, End, a character", {key_home, key_end, 'x'}, "ABCDEFGx", "ABCDEFGHIJx", "ABCDEFGHIJKLMNx"},
        // Right from the start onto the eleventh character: past the field.
        {"Home, Right ten times, Del", cat(right_ten, {key_del}), shorter, full, "ABCDEFGHIJLMN"},
        {"Home, Right ten times, Ins, a character", cat(right_ten, {key_ins, 'x'}), "ABCDEFGx", "ABCDEFGHIJx",
         "ABCDEFGHIJxLMN"},
        {"Ctrl-Y, a character", {key_ctrl_y, 'x'}, "x", "x", "x"},
    };
    for (const row& r : rows) {
        const std::pair<const std::string*, const std::string*> texts[] = {
            {&shorter, &r.on_shorter}, {&full, &r.on_full}, {&longer, &r.on_longer}};
        for (const auto& [start, want] : texts) {
            SCOPED_TRACE(std::string(r.keys_what) + " on a text of " + std::to_string(start->size()));
            edit_result got = run_edit(8, *start, width, cat(r.keys, {key_enter}));
            EXPECT_EQ(got.key, key_enter);
            EXPECT_EQ(got.text, *want);
        }
    }
}

// The field's cells as a test writes them: « and » for the marks, every
// other character as it stands, all in attr.
std::vector<cell> field_cells(const std::string& cells, uint8_t attr) {
    std::vector<cell> out;
    for (size_t i = 0; i < cells.size();) {
        uint8_t ch = uint8_t(cells[i]);
        size_t n = 1;
        if (cells.compare(i, 2, "«") == 0) ch = 174, n = 2;
        if (cells.compare(i, 2, "»") == 0) ch = 175, n = 2;
        out.push_back({ch, attr});
        i += n;
    }
    return out;
}

// Longer texts scroll: the field's window over the text keeps the cursor on
// a cell of its own, and a mark in the first or last cell, in the field's
// own colours, stands for text beyond that edge. A text shorter than the
// field shows exactly as a text always did.
TEST(EditField, LongTextsScrollSoTheCursorShows) {
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    const struct {
        const char* what;
        std::string start;
        int width;
        std::vector<int> keys;  // then the field is looked at
        std::string cells;
        int cursor;  // the cursor's cell
    } cases[] = {
        {"shorter than the field: as it always was", "ABCDEFGHI", 10, {}, "ABCDEFGHI ", 9},
        {"shorter, cursor home", "ABCDEFGHI", 10, {key_home}, "ABCDEFGHI ", 0},
        {"as long as the field, cursor home", "ABCDEFGHIJ", 10, {key_home}, "ABCDEFGHIJ", 0},
        {"as long as the field, cursor on the last", "ABCDEFGHIJ", 10, cat({key_home}, std::vector<int>(9, key_right)),
         "ABCDEFGHIJ", 9},
        // Behind a text that fills the field the cursor needs a cell of its own.
        {"as long as the field, cursor behind it", "ABCDEFGHIJ", 10, {}, "«CDEFGHIJ ", 9},
        {"longer: it starts at the end", twenty, 10, {}, "«MNOPQRST ", 9},
        {"longer, home", twenty, 10, {key_home}, "ABCDEFGHI»", 0},
        {"longer, right up to the end mark", twenty, 10, cat({key_home}, std::vector<int>(8, key_right)), "ABCDEFGHI»",
         8},
        {"longer, one more right scrolls by one", twenty, 10, cat({key_home}, std::vector<int>(9, key_right)),
         "«CDEFGHIJ»", 8},
        {"longer, left keeps the window", twenty, 10, std::vector<int>(8, key_left), "«MNOPQRST ", 1},
        {"longer, one more left scrolls by one", twenty, 10, std::vector<int>(9, key_left), "«LMNOPQRST", 1},
        {"typing past the end", "ABCDEFGHI", 10, {'J', 'K'}, "«DEFGHIJK ", 9},
        {"backspace back to a text that fits", "ABCDEFGHIJK", 10, {key_backspace, key_backspace}, "ABCDEFGHI ", 9},
        {"backspace fills the field from the left", twenty, 10, {key_home, key_end, key_backspace}, "«LMNOPQRS ", 9},
        {"del in a scrolled window fills it from the left", twenty, 10, cat(std::vector<int>(5, key_left), {key_del}),
         "«LMNOQRST ", 5},
        {"insert in the middle of a long text", twenty, 10, {key_home, key_right, 'x'}, "AxBCDEFGH»", 2},
        {"ctrl-y", twenty, 10, {key_ctrl_y}, "          ", 0},
        // Too narrow for marks beside the cursor: the window alone.
        {"two cells", "ABCD", 2, {}, "D ", 1},
        {"two cells, home, right", "ABCD", 2, {key_home, key_right}, "AB", 1},
        {"two cells, home, right twice", "ABCD", 2, {key_home, key_right, key_right}, "BC", 1},
        {"one cell", "ABCD", 1, {key_left}, "D", 0},
        {"one cell, home, right", "ABCD", 1, {key_home, key_right}, "B", 0},
        {"one cell, left twice", "ABCD", 1, {key_left, key_left}, "C", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor_console con;
        mark_row(8);
        for (int k : c.keys) con.backend.push(k);
        con.backend.push(key_esc);
        std::vector<cell> seen;
        int cursor = -1;
        con.backend.on_wait = [&](const screen_model& m) {
            seen = screen_block(col - 1, 8, col + c.width, 8);
            cursor = m.cursor_col + 1 - col;
        };
        std::string text = c.start;
        edit_field(col, 8, text, text_kind::free_text, 59, c.width, active, idle);
        // The field's cells in the active look, between two untouched ones.
        std::vector<cell> want = field_cells(c.cells, active);
        want.insert(want.begin(), cell{'#', 7});
        want.push_back({'#', 7});
        EXPECT_EQ(seen, want);
        EXPECT_EQ(cursor, c.cursor);
        EXPECT_EQ(text, c.start);  // Esc
    }
}

// After the edit the field shows its text from the start in the idle
// look, the end mark where more follows.
TEST(EditField, TheIdleFieldShowsTheStartOfALongText) {
    for (const std::string& text : {std::string("ABCDEFGHIJ"), std::string("ABCDEFGHIJK")}) {
        editor_console con;
        mark_row(8);
        con.backend.push({key_left, key_enter});
        std::string t = text;
        edit_field(col, 8, t, text_kind::free_text, 59, 10, active, idle);
        std::vector<cell> want = field_cells(text.size() > 10 ? "ABCDEFGHI»" : "ABCDEFGHIJ", idle);
        want.push_back({'#', 7});
        EXPECT_EQ(screen_block(col, 8, col + 10, 8), want);
    }
}

// A text never grows past its longest, however it is typed; the key that
// would pass it rings the bell, and so does a character the text cannot
// hold. Nothing is dropped in silence.
TEST(EditField, ATextStopsAtItsLongestWithTheBell) {
    const std::string fifty_nine(59, 'a'), fifty_seven(57, 'a'), fifty_six(56, 'a');
    // clang-format off
    const struct {
        const char* what;
        std::string start;
        text_kind kind;
        size_t longest;
        std::vector<int> keys;  // then Enter
        std::string text;
        int bells;
    } cases[] = {
        {"a free text at 59", fifty_nine, text_kind::free_text, 59, {'x', key_home, 'y'}, fifty_nine, 2},
        {"overwriting at 59 is fine", fifty_nine, text_kind::free_text, 59, {key_home, key_ins, 'x'},
         "x" + fifty_nine.substr(1), 0},
        {"overwriting behind the end appends", fifty_nine, text_kind::free_text, 59, {key_ins, 'x'}, fifty_nine, 1},
        {"an ellipsis needs three", fifty_seven, text_kind::free_text, 59, {unicode_key(0x2026)}, fifty_seven, 1},
        {"an ellipsis that fits", fifty_six, text_kind::free_text, 59, {unicode_key(0x2026)}, fifty_six + "...", 0},
        {"a file name counts bytes", std::string(4, 'a'), text_kind::file_name, 6,
         {unicode_key(0x418), unicode_key(0x418), 'b', 'c'}, "aaaa\xD0\x98", 3},
        {"a free text refuses the euro sign", "A", text_kind::free_text, 59, {unicode_key(0x20AC), 'B'}, "AB", 1},
        {"a free text refuses Cyrillic and CJK", "", text_kind::free_text, 59,
         {unicode_key(0x418), unicode_key(0x6F22), 'C'}, "C", 2},
        {"a given text longer than its longest only shrinks", "abcdef", text_kind::free_text, 4,
         {'x', key_backspace}, "abcde", 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor_console con;
        for (int k : c.keys) con.backend.push(k);
        con.backend.push(key_enter);
        std::string text = c.start;
        EXPECT_EQ(edit_field(col, 16, text, c.kind, c.longest, 50, active, idle), key_enter);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(con.backend.bells, c.bells);
    }
}

// What typing writes into each kind of text: a free text holds code page
// 437 (common punctuation in its nearest form), a file name the system's
// own bytes, whatever the character.
TEST(EditField, TypingByKind) {
    // clang-format off
    const struct {
        const char* what;
        text_kind kind;
        std::vector<int> keys;
        std::string text;
    } cases[] = {
        {"code page 437 letters in a free text", text_kind::free_text, {130, 'a', 0xE1}, "\x82" "a\xE1"},
        {"punctuation's nearest forms", text_kind::free_text,
         {unicode_key(0x2013), unicode_key(0x2014), unicode_key(0x201C), unicode_key(0x201D), unicode_key(0x2018),
          unicode_key(0x2019), unicode_key(0x2026)},
         "--\"\"''..."},
        {"the same letters in a file name", text_kind::file_name, {130, 'a', 0xE1}, "\xC3\xA9" "a\xC3\x9F"},
        {"any character in a file name, exactly", text_kind::file_name,
         {unicode_key(0x41A), unicode_key(0x6F22), unicode_key(0x141), unicode_key(0x1F600), unicode_key(0x2013)},
         "\xD0\x9A\xE6\xBC\xA2\xC5\x81\xF0\x9F\x98\x80\xE2\x80\x93"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit_result r = run_edit(16, "", 50, cat(c.keys, {key_enter}), c.kind, 4095);
        EXPECT_EQ(r.text, c.text);
    }
}

namespace {

// Keys on a file row holding name: the text handed back, and the field's
// first cells and the cursor's column in it when the last key is read.
struct name_case {
    const char* what;
    std::vector<int> keys;  // then Enter
    std::string text;
    std::string cells;
    int cursor;
};

void expect_name_case(const std::string& name, const name_case& c) {
    SCOPED_TRACE(c.what);
    editor_console con;
    for (int k : c.keys) con.backend.push(k);
    con.backend.push(key_enter);
    std::string shown;
    int cursor = -1;
    con.backend.on_wait = [&](const screen_model& m) {
        shown = screen_text(col, 8, int(c.cells.size()));
        cursor = m.cursor_col + 1 - col;
    };
    std::string text = name;
    edit_field(col, 8, text, text_kind::file_name, 4095, 50, active, idle);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(shown, c.cells);
    EXPECT_EQ(cursor, c.cursor);
}

}  // namespace

// A file name shows one cell a character, code page 437's form or the
// replacement, and every key steps over a whole character, whatever its
// bytes (a byte that is not UTF-8 is a character of its own).
TEST(EditField, AFileNameShowsAndStepsByCharacter) {
    // Круги/Łódź.HLA and a lone byte: 15 characters.
    const std::string name = "\xD0\x9A\xD1\x80\xD1\x83\xD0\xB3\xD0\xB8/\xC5\x81\xC3\xB3"
                             "d\xC5\xBA.HLA\xFF";
    // clang-format off
    const name_case cases[] = {
        {"as it stands", {}, name, R"(?????/?)" "\xA2" R"(d?.HLA? )", 15},
        {"home, right twice, del", {key_home, key_right, key_right, key_del}, "\xD0\x9A\xD1\x80" + name.substr(6),
         R"(????/?)" "\xA2" R"(d?.HLA?  )", 2},
        {"backspace takes the lone byte", {key_backspace}, name.substr(0, name.size() - 1),
         R"(?????/?)" "\xA2" R"(d?.HLA  )", 14},
        {"backspace takes a letter of two bytes", {key_left, key_left, key_left, key_left, key_left, key_backspace},
         name.substr(0, 16) + name.substr(18), R"(?????/?)" "\xA2" R"(d.HLA?  )", 9},
        {"a character typed between two others", {key_home, key_right, unicode_key(0x6F22)},
         "\xD0\x9A\xE6\xBC\xA2" + name.substr(2), R"(??????/?)" "\xA2" R"(d?.HLA?)", 2},
    };
    // clang-format on
    for (const name_case& c : cases) expect_name_case(name, c);
}

// Bytes that were no character of their own until a deletion brought them
// together (a lone lead byte, then the bytes it lacked) are one character
// from then on: one cell, one step, and deleted whole.
TEST(EditField, BytesADeletionJoinsAreOneCharacter) {
    const std::string name = "\xE2x\x82\xAC.HLA", euro = "\xE2\x82\xAC";  // a lone byte, x, the rest of €
    // clang-format off
    const name_case cases[] = {
        {"as it stands", {key_home}, name, "?x??.HLA ", 0},
        {"del between them", {key_home, key_right, key_del}, euro + ".HLA", "?.HLA    ", 0},
        {"and del again takes the whole of it", {key_home, key_right, key_del, key_del}, ".HLA", ".HLA     ", 0},
        {"backspace between them", {key_home, key_right, key_right, key_backspace}, euro + ".HLA", "?.HLA    ", 0},
        {"and right steps over it at once", {key_home, key_right, key_right, key_backspace, key_right},
         euro + ".HLA", "?.HLA    ", 1},
    };
    // clang-format on
    for (const name_case& c : cases) expect_name_case(name, c);
}

// A pasted path arrives as keys, far longer than the field, in quotes: it
// is taken whole, and the quotes come off when the field is left.
TEST(EditField, APastedQuotedPathIsTakenWhole) {
    const std::string path = "C:\\Users\\Player\\Documents\\Grand Prix 2\\Hot Laps\\Season 2026 Championship\\"
                             "GP2BRA1_18_532.HLA";  // 91 characters
    for (const std::string quote : {"\"", "'"}) {
        editor_console con;
        for (char ch : quote + path + quote) con.backend.ahead.push_back((unsigned char)ch);
        con.backend.push(key_enter);
        std::string text;
        EXPECT_EQ(edit_field(col, 4, text, text_kind::file_name, 4095, 50, active, idle, &hotlap_lookup), key_enter);
        EXPECT_EQ(text, path);
        EXPECT_EQ(con.backend.bells, 0);
    }
}

TEST(EditField, PaintsInTheActiveLookAndEndsInTheIdleLook) {
    editor_console con;
    mark_row(8);
    con.backend.push({'x', key_enter});
    std::vector<std::vector<cell>> seen;
    con.backend.on_wait = [&](const screen_model&) { seen.push_back(screen_block(col - 1, 8, col + 12, 8)); };
    char text[16] = "1:23";
    edit_buf(col, 8, text, sizeof text, 12, active, idle);

    auto expect_row = [](const std::vector<cell>& cells, const std::string& field, uint8_t attr) {
        ASSERT_EQ(cells.size(), 14u);
        EXPECT_EQ(cells.front().ch, '#');
        EXPECT_EQ(cells.back().ch, '#');
        for (size_t i = 0; i < field.size(); ++i) EXPECT_EQ(cells[i + 1], (cell{uint8_t(field[i]), attr})) << i;
    };
    ASSERT_EQ(seen.size(), 2u);
    expect_row(seen[0], "1:23        ", active);
    expect_row(seen[1], "1:23x       ", active);
    expect_row(screen_block(col - 1, 8, col + 12, 8), "1:23x       ", idle);
    EXPECT_EQ(gettextattr(), idle);
    EXPECT_EQ(console_screen().cursor_col + 1, col + 5);
}

TEST(EditField, DeletionsEraseTheFreedCell) {
    for (int key : {key_backspace, key_del}) {
        editor_console con;
        mark_row(8);
        con.backend.push({key_home, key_right, key, key_esc});
        std::vector<std::string> seen;
        std::vector<uint8_t> last_attr;
        con.backend.on_wait = [&](const screen_model&) {
            seen.push_back(screen_text(col, 8, 13));
            last_attr.push_back(cell_at(col + 3, 8).attr);
        };
        char text[16] = "ABCD";
        edit_buf(col, 8, text, sizeof text, 12, active, idle);
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[3], key == key_backspace ? "BCD         #" : "ACD         #") << key;
        EXPECT_EQ(last_attr[3], active);
        EXPECT_STREQ(text, "ABCD");  // Esc
        EXPECT_EQ(screen_text(col, 8, 13), "ABCD        #");
    }
}

TEST(EditField, LongTextStaysInsideTheField) {
    editor_console con;
    mark_row(8);
    mark_row(9);
    // Delete, overwrite and delete again on a 60-character text in 50 cells.
    con.backend.push({key_home, key_del, key_ins, 'z', key_end, key_backspace, key_esc});
    std::vector<std::string> seen;
    std::vector<int> cursor;
    con.backend.on_wait = [&](const screen_model& m) {
        seen.push_back(screen_text(col, 8, 51));
        cursor.push_back(m.cursor_col + 1);
    };
    char text[80];
    std::strcpy(text, sixty.c_str());
    edit_buf(col, 8, text, sizeof text, 50, active, idle);
    const std::string del = sixty.substr(1), z = "z" + del.substr(1), bs = z.substr(0, z.size() - 1);
    // The window from the start, with the end mark; and the window at the
    // end, from character from on, with the start mark and the cursor's
    // blank cell behind the text.
    auto start = [](const std::string& s) { return s.substr(0, 49) + "\xAF#"; };
    auto end = [](const std::string& s, size_t from) { return "\xAE" + s.substr(from + 1) + " #"; };
    EXPECT_EQ(seen, (std::vector<std::string>{end(sixty, 11), start(sixty), start(del), start(del), start(z),
                                              end(z, 10), end(bs, 9)}));
    EXPECT_EQ(cursor, (std::vector<int>{col + 49, col, col, col, col + 1, col + 49, col + 49}));
    EXPECT_EQ(screen_text(1, 9), std::string(80, '#'));
    EXPECT_EQ(screen_text(col, 8, 51), start(sixty));  // Esc: the text it began with
}

TEST(EditField, CtrlYBlanksTheWholeField) {
    editor_console con;
    mark_row(8);
    con.backend.push({key_ctrl_y, key_esc});
    std::vector<std::string> seen;
    std::vector<int> cursor;
    con.backend.on_wait = [&](const screen_model& m) {
        seen.push_back(screen_text(col - 1, 8, 52));
        cursor.push_back(m.cursor_col + 1);
    };
    char text[80];
    std::strcpy(text, sixty.c_str());
    edit_buf(col, 8, text, sizeof text, 50, active, idle);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "#" + std::string(50, ' ') + "#");
    EXPECT_EQ(cell_at(col + 49, 8).attr, idle);
    EXPECT_EQ(cursor[1], col);
    EXPECT_EQ(screen_text(col, 8, 50), sixty.substr(0, 49) + "\xAF");  // Esc: the text it began with
    EXPECT_EQ(std::string(text), sixty);
}

// The cursor's shape shows the typing mode: the underline (start line 6)
// for insert, the block (start line 4) for overwrite. The help box and the
// selector leave the underline, after which the field shows its mode
// again; the edit always ends on the underline.
TEST(EditField, CursorShapeShowsTheTypingMode) {
    test_files::scratch_folder dir;
    test_files::current_folder inside(dir.path);
    dir.file("LAP1.CSA");
    const struct {
        const char* what;
        std::vector<int> keys;
        std::string shapes;  // at each wait: O underline, B block, H hidden
    } cases[] = {
        {"insert mode", {'x', key_enter}, "OO"},
        {"ins switches to the block and back", {key_ins, 'x', key_ins, 'y', key_enter}, "OBBOO"},
        {"leaving in overwrite", {key_ins, key_tab}, "OB"},
        {"esc in overwrite", {key_ins, key_esc}, "OB"},
        {"the help box in overwrite", {key_ins, key_f1, ' ', 'x', key_enter}, "OBHBB"},
        {"the selector in overwrite, no pick", {key_ins, key_f2, key_esc, key_enter}, "OBHB"},
        {"the selector in overwrite, a pick", {key_ins, key_f2, key_enter}, "OBH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor_console con;
        help_box_scope help;
        set_cursor('O');
        std::string shapes;
        con.backend.on_wait = [&](const screen_model& m) {
            shapes += !m.cursor_visible() ? 'H' : m.cursor_start == 4 ? 'B' : m.cursor_start == 6 ? 'O' : '?';
        };
        for (int k : c.keys) con.backend.push(k);
        char text[80] = "ABC";
        edit_buf(col, 5, text, sizeof text, 50, active, idle, &setup_lookup);
        EXPECT_EQ(shapes, c.shapes);
        EXPECT_TRUE(console_screen().cursor_visible());
        EXPECT_EQ(console_screen().cursor_start, 6);
        EXPECT_EQ(console_screen().cursor_end, 7);
        EXPECT_EQ(con.backend.starved_reads, 0);
    }
}

TEST(EditField, AHiddenCursorStaysHidden) {
    editor_console con;
    set_cursor('H');
    bool ever_shown = false;
    con.backend.on_wait = [&](const screen_model& m) { ever_shown |= m.cursor_visible(); };
    con.backend.push({key_ins, 'x', key_ins, key_enter});
    char text[16] = "AB";
    edit_buf(col, 8, text, sizeof text, 12, active, idle);
    EXPECT_FALSE(ever_shown);
    EXPECT_FALSE(console_screen().cursor_visible());
    set_cursor('O');
}

TEST(EditField, KeysTypedAheadAreItsFirstKeysInOrder) {
    editor_console con;
    // Waiting before the field is drawn (a paste, a script): characters and
    // extended keys alike, then the keys that come later.
    con.backend.ahead = {key_home, 'x', key_end, 'y', key_left, key_del};
    con.backend.push({'z', key_enter});
    char text[16] = "AB";
    EXPECT_EQ(edit_buf(col, 8, text, sizeof text, 12, active, idle), key_enter);
    EXPECT_STREQ(text, "xABz");
    EXPECT_EQ(console_screen().cursor_col + 1, col + 4);
    EXPECT_EQ(con.backend.starved_reads, 0);

    // A whole burst that ends the field leaves the rest for whatever reads
    // next: nothing is read past the field's own Enter.
    con.backend.ahead = {'A', '.', 'H', 'L', 'A', key_enter, 'B', key_enter};
    char first[16] = "", second[16] = "";
    EXPECT_EQ(edit_buf(col, 4, first, sizeof first, 12, active, idle), key_enter);
    EXPECT_EQ(edit_buf(col, 5, second, sizeof second, 12, active, idle), key_enter);
    EXPECT_STREQ(first, "A.HLA");
    EXPECT_STREQ(second, "B");
    EXPECT_EQ(con.backend.starved_reads, 0);
}

TEST(EditField, HelpBoxKeepsTextCursorAndMode) {
    editor_console con;
    help_box_scope help;
    // Overwrite mode, cursor on the second character, then F1 and the key
    // that closes the box.
    con.backend.push({key_ins, key_home, key_right, key_f1, ' ', 'x', key_enter});
    std::vector<std::string> seen;
    std::vector<int> cursor;
    con.backend.on_wait = [&](const screen_model& m) {
        seen.push_back(screen_text(col, 8, 12));
        cursor.push_back(m.cursor_col + 1);
    };
    char text[16] = "ABCD";
    edit_buf(col, 8, text, sizeof text, 12, active, idle);
    EXPECT_STREQ(text, "AxCD");
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_NE(seen[4], "ABCD        ");  // the box covers the field while it waits
    EXPECT_EQ(seen[5], "ABCD        ");
    EXPECT_EQ(cursor[5], col + 1);
}

namespace {

// 70 characters: with its separator and a 13-character name a path of 84,
// past the 79 that DOS paths held.
const std::string long_dir(70, 'd');

struct lookup_case {
    const char* what;
    int row;
    std::string start;
    std::vector<int> keys;  // to the editor and, while it is open, to the selector
    int key;
    std::string text;
    const char* title;  // the selector's title while it is open, or null
    int opens;          // key waits with the selector open
    size_t longest = 4095;
};

// clang-format off
const std::vector<lookup_case> lookup_cases = {
    {"no wildcard: enter accepts as typed", 4, "sub/old.hla", {key_enter}, key_enter, "sub/old.hla", nullptr, 0},
    // F2 lists the folder the text names with the row's pattern, and the
    // pick stays in that folder; a text without one lists the current one.
    {"no wildcard: f2 searches the text's folder", 4, "sub/old.hla", {key_f2, key_enter}, key_f2, "sub/Lap2.HLB",
     "Hotlap Files", 1},
    {"no wildcard: f2 on a folder alone", 5, "./sub/", {key_f2, key_down, key_enter}, key_f2, "./sub/Other.CSB",
     "Setup Files", 2},
    {"no wildcard: the DOS separator names a folder too", 5, "sub\\x", {key_f2, key_enter}, key_f2,
     "sub\\Other.CSB", "Setup Files", 1},
    {"no wildcard: a name without a folder lists the current one", 4, "old.hla", {key_f2, key_enter}, key_f2,
     "Fast1.HLA", "Hotlap Files", 1},
    {"no wildcard: a folder with nothing for the row", 4, "nomatch/x.hla", {key_f2, 'k', key_esc}, key_esc,
     "nomatch/x.hla", "Hotlap Files", 1},
    // A quoted name is taken without its quotes on F2 and on Enter.
    {"quoted: enter takes the name without them", 4, "\"sub/old.hla\"", {key_enter}, key_enter, "sub/old.hla",
     nullptr, 0},
    {"quoted: f2 lists the quoted name's folder", 4, "'sub/old.hla'", {key_f2, key_enter}, key_f2, "sub/Lap2.HLB",
     "Hotlap Files", 1},
    {"quoted: a pattern in quotes is a pattern", 5, "\"sub/*\"", {key_tab, key_enter}, key_tab, "sub/Other.CSB",
     "Setup Files", 1},
    {"quoted: esc keeps the text as it was", 4, "\"sub/old.hla\"", {key_esc}, key_esc, "\"sub/old.hla\"", nullptr, 0},
    {"quoted: only file rows take them off", 6, "\"sub/old.hla\"", {key_enter}, key_enter, "\"sub/old.hla\"", nullptr,
     0},
    {"setup row: f2 on the setup pattern", 5, "", {key_f2, key_enter}, key_f2, "Set1.CSA", "Setup Files", 1},
    {"directory and asterisk", 4, "sub/*", {key_enter, key_enter}, key_enter, "sub/Lap2.HLB", "Hotlap Files", 1},
    {"the accepting key is returned", 4, "sub/*", {key_tab, key_enter}, key_tab, "sub/Lap2.HLB", "Hotlap Files", 1},
    {"the prefix is kept as typed", 4, "./sub/*", {key_enter, key_enter}, key_enter, "./sub/Lap2.HLB",
     "Hotlap Files", 1},
    {"an extension in the text is used", 4, "sub/*.CS?", {key_down, key_enter}, key_down, "sub/Other.CSB",
     "Hotlap Files", 1},
    {"a name in the text is used", 5, "sub/O*", {key_enter, key_enter}, key_enter, "sub/Other.CSB", "Setup Files",
     1},
    {"no match: editing goes on until esc", 5, "nomatch/*", {key_enter, 'k', key_f10, key_left, key_esc}, key_esc,
     "nomatch/*", "Setup Files", 2},
    {"no match: removing the wildcard leaves", 4, "sub/X*", {key_enter, 'k', key_backspace, key_enter}, key_enter,
     "sub/X", "Hotlap Files", 1},
    {"esc in the selector: editing goes on", 4, "sub/*", {key_f2, key_esc, key_esc}, key_esc, "sub/*",
     "Hotlap Files", 1},
    {"a path far longer than the field", 4, long_dir + "/*.HLB", {key_enter, key_enter}, key_enter,
     long_dir + "/ABCDEFGHI.HLB", "Hotlap Files", 1},
    {"the longest path that fits", 4, long_dir + "/*.HLB", {key_enter, key_enter}, key_enter,
     long_dir + "/ABCDEFGHI.HLB", "Hotlap Files", 1, 84},
    {"a path one past its longest is refused", 4, long_dir + "/*.HLB", {key_enter, 'k', key_esc}, key_esc,
     long_dir + "/*.HLB", "Hotlap Files", 1, 83},
    {"a short longest refuses a pick", 4, "sub/*", {key_enter, 'k', key_esc}, key_esc, "sub/*", "Hotlap Files", 1,
     11},
    // A folder as long as the text may be leaves no room for a name: no
    // selector, the bell instead.
    {"no room behind the folder", 4, "sub/*", {key_enter, key_esc}, key_esc, "sub/*", nullptr, 0, 4},
    {"wildcards elsewhere are plain text", 6, "sub/*", {key_enter}, key_enter, "sub/*", nullptr, 0},
    {"a wildcard in the directory is no pattern", 4, "s?b/old.hla", {key_enter}, key_enter, "s?b/old.hla", nullptr,
     0},
};
// clang-format on

// Only where a letter and a colon name no drive: "C:" is then the start of
// a folder's name or of the file name, and the result is the file the
// selector listed. Where drives are real, C: is one (below, and the
// Windows platform tests).
// clang-format off
const std::vector<lookup_case> drive_like_cases = {
    {"drive-like start of a folder", 5, "C:sub/*", {key_up, key_enter}, key_up, "C:sub/Drv.CSC", "Setup Files", 1},
    {"drive-like start of the name", 5, "T:*", {key_enter, key_enter}, key_enter, "T:x.CSA", "Setup Files", 1},
    {"drive-like start of the name, other case", 5, "t:*.csa", {key_f2, key_down, key_enter}, key_f2, "T:x.CSA",
     "Setup Files", 2},
    {"drive-like start that names no file", 4, "C:*", {key_enter, 'k', key_esc}, key_esc, "C:*", "Hotlap Files",
     1},
};
// clang-format on

}  // namespace

TEST(EditFieldLookup, PatternPrefixAndPick) {
    test_files::scratch_folder dir;
    test_files::current_folder inside(dir.path);
    for (const char* f : {"Fast1.HLA", "notes.txt", "Set1.CSA", "sub/Lap2.HLB", "sub/Other.CSB"}) dir.file(f);
    std::vector<lookup_case> cases = lookup_cases;
    if (!platform::paths_have_drives) {
        for (const char* f : {"C:sub/Drv.CSC", "T:x.CSA"}) dir.file(f);
        cases.insert(cases.end(), drive_like_cases.begin(), drive_like_cases.end());
    }
    dir.file(long_dir + "/ABCDEFGHI.HLB");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor_console con;
        for (int k : c.keys) con.backend.push(k);
        std::string title_seen;
        int opens = 0;
        con.backend.on_wait = [&](const screen_model&) {
            if (cell_at(29, 8).ch != 201) return;  // the selector's corner
            ++opens;
            title_seen = screen_text(32, 9, 19);
        };
        std::string text = c.start;
        const text_kind kind = lookup_for(c.row) ? text_kind::file_name : text_kind::free_text;
        EXPECT_EQ(edit_field(col, c.row, text, kind, c.longest, 50, active, idle, lookup_for(c.row)), c.key);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(opens, c.opens);
        if (c.title) {
            EXPECT_EQ(title_seen, (std::string(c.title) + std::string(19, ' ')).substr(0, 19));
        }
        EXPECT_EQ(con.backend.starved_reads, 0);
        // The field shows the result in the idle look, from its start.
        std::string shown = c.text.size() > 50 ? c.text.substr(0, 49) + "\xAF" : c.text;
        shown.resize(50, ' ');
        EXPECT_EQ(screen_text(col, c.row, 50), shown);
        EXPECT_EQ(cell_at(col + 49, c.row).attr, idle);
    }
}

// Where drives are real, the drive of "C:*" stays in front of the name the
// selector picked in that drive's folder, so the text names the listed file.
TEST(EditFieldLookup, ADriveStaysInFrontOfThePickedName) {
    if (!platform::paths_have_drives) GTEST_SKIP() << "no drives here";
    test_files::scratch_folder dir;
    test_files::current_folder inside(dir.path);
    dir.file("Set1.CSA");
    const std::string drive = std::filesystem::current_path().string().substr(0, 2);
    ASSERT_EQ(drive[1], ':');
    editor_console con;
    con.backend.push({key_enter, key_enter});
    char text[80] = {};
    std::snprintf(text, sizeof text, "%s*", drive.c_str());
    EXPECT_EQ(edit_buf(col, 5, text, sizeof text, 50, active, idle, &setup_lookup), key_enter);
    EXPECT_EQ(std::string(text), drive + "Set1.CSA");

    // A drive alone, or a name behind it, names that drive's folder for F2.
    for (const std::string& start : {drive, drive + "old.csa", "\"" + drive + "old.csa\""}) {
        SCOPED_TRACE(start);
        con.backend.push({key_f2, key_enter});
        std::snprintf(text, sizeof text, "%s", start.c_str());
        EXPECT_EQ(edit_buf(col, 5, text, sizeof text, 50, active, idle, &setup_lookup), key_f2);
        EXPECT_EQ(std::string(text), drive + "Set1.CSA");
    }
}

// Where the system opens a name without its trailing blanks and dots, the
// field takes it without them, on Enter as on F2.
TEST(EditFieldLookup, TrailingBlanksAndDotsGoWhereTheSystemDropsThem) {
    if (!platform::names_lose_trailing_dots_and_spaces)
        GTEST_SKIP() << "names keep their trailing blanks and dots here";
    test_files::scratch_folder dir;
    test_files::current_folder inside(dir.path);
    dir.file("sub/Lap2.HLB");
    editor_console con;
    con.backend.push({key_enter, key_f2, key_enter});
    char text[80] = "sub/LAP.HLA. ";
    EXPECT_EQ(edit_buf(col, 4, text, sizeof text, 50, active, idle, &hotlap_lookup), key_enter);
    EXPECT_STREQ(text, "sub/LAP.HLA");
    EXPECT_EQ(screen_text(col, 4, 13), "sub/LAP.HLA  ");
    std::snprintf(text, sizeof text, "%s", "\"sub/LAP.HLA\" ");
    EXPECT_EQ(edit_buf(col, 4, text, sizeof text, 50, active, idle, &hotlap_lookup), key_f2);
    EXPECT_STREQ(text, "sub/Lap2.HLB");
}

TEST(EditFieldLookup, EditingGoesOnInTheActiveLookAfterTheSelector) {
    test_files::scratch_folder dir;
    test_files::current_folder inside(dir.path);
    editor_console con;
    const uint8_t own = 0x2E;  // not the attribute the selector leaves
    // Overwrite mode, cursor home, a lookup that finds nothing, then typing.
    con.backend.push({key_ins, key_home, key_f2, key_esc, 'N', key_end, key_backspace, key_enter});
    std::vector<std::vector<cell>> seen;
    std::vector<int> cursor;
    con.backend.on_wait = [&](const screen_model& m) {
        seen.push_back(screen_block(col, 5, col + 1, 5));
        cursor.push_back(m.cursor_col + 1);
    };
    char text[80] = "nomatch/*";
    EXPECT_EQ(edit_buf(col, 5, text, sizeof text, 50, own, idle, &setup_lookup), key_enter);
    EXPECT_STREQ(text, "Nomatch/");  // 'N' replaced the first character
    ASSERT_EQ(seen.size(), 8u);
    // After 'N', before End: the typed cell and its neighbour in the field's
    // own attribute, the cursor behind the 'N'.
    EXPECT_EQ(seen[5], (std::vector<cell>{{'N', own}, {'o', own}}));
    EXPECT_EQ(cursor[5], col + 1);
}
