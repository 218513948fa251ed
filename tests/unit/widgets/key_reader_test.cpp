#include <gtest/gtest.h>

#include <vector>

#include "console/bios_video.h"
#include "console/conio.h"
#include "console/keys.h"
#include "support/headless_backend.h"
#include "support/help_box_scope.h"
#include "widgets/key_reader.h"

namespace {

// Paints a recognisable pattern so a restored screen can be told apart
// from a blank one.
void paint_pattern() {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            textattr((r * 7 + c) & 0x7F);
            gotoxy(c, r);
            if (!(r == 25 && c == 80)) putch('A' + (r + c) % 26);
        }
    textattr(31);
}

bool help_box_on_screen(const screen_model& m) {
    return m.cells[3][15].ch == 201 && m.cells[5][33].ch == 'P' && m.cells[5][33].attr == 79;
}

// The key readers with F1 opening the program's help box, for a screen
// whose text cursor is hidden.
struct ReadKeyHelp : ::testing::Test {
    headless_console con;
    help_box_scope help{false};
    std::vector<bool> box_seen;  // per key wait: was the help box up?
    void SetUp() override {
        paint_pattern();
        con.keys().on_wait = [this](const screen_model& m) { box_seen.push_back(help_box_on_screen(m)); };
    }
};

}  // namespace

TEST_F(ReadKeyHelp, ReadKeyShowsHelpOnF1AndReturnsItAfterTheBoxCloses) {
    const auto before = screen_block(1, 1, 80, 25);
    gotoxy(40, 22);
    con.keys().push({key_f1, key_up, 'x'});
    EXPECT_EQ(read_key(), key_f1);
    EXPECT_EQ(screen_block(1, 1, 80, 25), before);
    EXPECT_EQ(console_screen().cursor_col, 39);  // the cursor's place is not touched
    EXPECT_EQ(gettextattr(), 31);
    EXPECT_EQ(read_key(), 'x');  // Up closed the box, both halves taken
    EXPECT_EQ(box_seen, (std::vector<bool>{false, true, false}));
}

TEST_F(ReadKeyHelp, ReadKeyEchoEchoesCharactersAndSkipsF1) {
    gotoxy(28, 21);
    con.keys().push({key_f1, ' ', key_f1, key_f1, 'y', key_up});
    EXPECT_EQ(read_key_echo(), 'y');  // F1, any key, F1, F1 (closes), y
    EXPECT_EQ(cell_at(28, 21), (cell{'y', 31}));
    EXPECT_EQ(read_key_echo(), key_up);
    EXPECT_EQ(console_screen().cursor_col, 28);  // Up was not echoed
    EXPECT_EQ(box_seen, (std::vector<bool>{false, true, false, true, false, false}));
}

TEST(ReadKey, F1GoesToTheRegisteredHandlerOnly) {
    headless_console con;
    int calls = 0;
    help_handler before = set_help_handler([&] { ++calls; });
    con.keys().push({key_f1, 'a', key_f2, key_f1, 'b'});
    EXPECT_EQ(read_key(), key_f1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), key_f2);
    EXPECT_EQ(read_key_echo(), 'b');  // F1 went to the handler, then b
    EXPECT_EQ(calls, 2);

    // Without a handler F1 is a key like any other.
    help_handler mine = set_help_handler(nullptr);
    ASSERT_TRUE(mine);
    const auto screen = screen_block(1, 1, 80, 25);
    con.keys().push({key_f1});
    EXPECT_EQ(read_key(), key_f1);
    EXPECT_EQ(screen_block(1, 1, 80, 25), screen);
    EXPECT_EQ(calls, 2);
    set_help_handler(before);
}

TEST(SetCursor, LettersActOnShapeAndPlace) {
    headless_console con;
    saved_cursor_shape = 0;
    saved_cursor_pos = 0;
    const screen_model& m = console_screen();
    gotoxy(10, 5);
    set_cursor('P');  // before any S: row 0, column 0
    EXPECT_EQ(m.cursor_col, 0);
    EXPECT_EQ(m.cursor_row, 0);
    set_cursor('Z');
    EXPECT_EQ(m.cursor_start, 0);
    EXPECT_EQ(m.cursor_end, 0);

    set_cursor('b');
    EXPECT_EQ(m.cursor_start, 4);
    set_cursor('h');
    EXPECT_FALSE(m.cursor_visible());
    set_cursor('o');
    EXPECT_TRUE(m.cursor_visible());
    EXPECT_EQ(m.cursor_start, 6);
    for (int other : {int('A'), int('Q'), int('1'), 0, 300}) {
        set_cursor(other);
        EXPECT_EQ(m.cursor_start, 6);
    }

    set_cursor('B');
    gotoxy(33, 11);
    set_cursor('S');
    EXPECT_EQ(saved_cursor_shape, 0x0407);
    EXPECT_EQ(saved_cursor_pos, (10 << 8) | 32);
    set_cursor('N');
    gotoxy(1, 1);
    set_cursor('R');
    EXPECT_EQ(console_screen().cursor_col, 32);
    EXPECT_EQ(console_screen().cursor_row, 10);
    EXPECT_EQ(m.cursor_start, 4);
    saved_cursor_shape = 0;
    saved_cursor_pos = 0;
}
