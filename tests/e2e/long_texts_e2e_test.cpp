// Texts longer than their 50-cell fields, typed into the form in a real
// terminal: they scroll so the cursor shows, a mark stands for the text
// beyond an edge, and the text is kept whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pitcard_e2e.h"

namespace {

using key_bytes::enter;
using key_bytes::esc;
constexpr std::string_view home = "\x1b[H";

constexpr int field_col = 25, field_cells = 50;
constexpr int more_before = 174, more_after = 175;  // « and »

bool text_field_active(const pty_terminal& t, int row) {
    return t.attr(field_col, row) == 112 && t.cursor_visible() && t.cursor_row() == row;
}

// Enter through the fields until the text field at row is being edited.
bool reach_text_field(pty_terminal& t, int row) {
    // One Enter at a time, once the program waits for it.
    for (int i = 0; i < 20; ++i) {
        if (!t.wait_idle()) return false;
        if (text_field_active(t, row)) return true;
        t.send(enter);
    }
    return false;
}

}  // namespace

TEST(LongTextsE2E, AnEightyOneCharacterPathAndAFiftyNineCharacterDriverScrollInTheirFields) {
    pitcard_session s;
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(write_file(s.dir().file("GP2BRA1_18_532.HLA"), "lap"));
    pty_terminal& t = s.start({"GP2BRA1_18_532.HLA"});
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && text_field_active(t, 4); })) << t.dump();

    // 81 characters after the name the field starts with: the window
    // follows the cursor to the end, the start mark in the first cell.
    const std::string path = "Grand Prix 2 Hot Laps/Season 2026 Championship/Round 01 Brazil/GP2BRA1_18_532.HLA";
    ASSERT_EQ(path.size(), 81u);
    t.send("\x19");  // Ctrl-Y
    t.send(path);
    ASSERT_TRUE(wait_settled(t, [&] {
        return t.cursor_col() == field_col + field_cells - 1 && t.cp437(field_col, 4) == more_before;
    })) << t.dump();
    EXPECT_EQ(t.text(field_col + 1, 4, 48), path.substr(33));
    EXPECT_EQ(t.attr(field_col, 4), 112);  // the mark in the field's own colours
    t.send(home);
    ASSERT_TRUE(wait_settled(t, [&] { return t.cursor_col() == field_col; })) << t.dump();
    EXPECT_EQ(t.text(field_col, 4, 49), path.substr(0, 49));
    EXPECT_EQ(t.cp437(field_col + 49, 4), more_after);
    t.send(esc);  // the field keeps the name it began with
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 5); })) << t.dump();
    EXPECT_EQ(t.text(field_col, 4, 19), "GP2BRA1_18_532.HLA ");

    // The driver's 59 characters, all of them, and a 60th refused.
    ASSERT_TRUE(reach_text_field(t, 16)) << t.dump();
    const std::string driver = "Player One of the Championship Racing Team from Sao Paulo 7";
    ASSERT_EQ(driver.size(), 59u);
    t.send(driver + "!");
    ASSERT_TRUE(wait_settled(t, [&] {
        return t.cp437(field_col, 16) == more_before && t.cursor_col() == field_col + 49;
    })) << t.dump();
    EXPECT_EQ(t.text(field_col + 1, 16, 49), driver.substr(11) + " ");
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 17); })) << t.dump();
    EXPECT_EQ(t.text(field_col, 16, 49), driver.substr(0, 49));
    EXPECT_EQ(t.cp437(field_col + 49, 16), more_after);
    EXPECT_EQ(t.attr(field_col + 49, 16), 31);

    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "y", zip_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "n", another_prompt)) << t.dump();
    t.send("n");
    ASSERT_TRUE(t.wait_exit()) << t.dump();
    const std::string pitcard = read_file(s.dir().file("GP2BRA1_18_532.HTA"));
    EXPECT_NE(pitcard.find("\r\nDriver: " + driver + "\r\n"), std::string::npos) << pitcard;
}

// F2 in a folder of Cyrillic, CJK, Polish and long names lists every one
// of them, in code page 437 with the replacement where it has no form, in
// a box as wide as the longest needs; a pick puts the exact name behind
// the folder.
TEST(LongTextsE2E, TheSelectorListsForeignAndLongNamesAndPicksTheExactOne) {
    pitcard_session s;
    ASSERT_TRUE(s.ready());
    const std::string ninety_five = "GP2BRA1_18_532 " + std::string(76, 'x') + ".HLA";
    // clang-format off
    const struct {
        std::string name;
        std::string shown;  // from the line's second cell
    } names[] = {
        {"GP2 \xc5\x81\xc3\xb3\x64\xc5\xba 1_18_532.HLA", "GP2 ?\xa2" "d? 1_18_532.HLA"},  // GP2 Łódź
        {ninety_five, ninety_five.substr(0, 36) + "~" + ninety_five.substr(60)},
        {"\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3\xd0\xb8 1_18_532.HLA", "????? 1_18_532.HLA"},  // Круги
        {"\xe6\xbc\xa2\xe5\xad\x97 1_18_532.HLA", "?? 1_18_532.HLA"},                    // 漢字
    };
    // clang-format on
    std::filesystem::create_directory(s.dir().file("laps"));
    for (const auto& n : names) ASSERT_TRUE(write_file(s.dir().file("laps/" + n.name), "lap"));
    pty_terminal& t = s.start({"laps/"});
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && text_field_active(t, 4); })) << t.dump();
    t.send(key_bytes::f2);
    // The widest box spans the screen: its list starts at column 4.
    ASSERT_TRUE(wait_settled(t, [&] { return t.cp437(1, 8) == 201 && !t.cursor_visible(); })) << t.dump();
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::string cells;
        for (size_t k = 0; k < names[i].shown.size(); ++k) cells += char(t.cp437(5 + int(k), 11 + int(i)));
        EXPECT_EQ(cells, names[i].shown);
    }
    t.send(key_bytes::down);
    t.send(key_bytes::down);
    ASSERT_TRUE(wait_settled(t, [&] { return t.attr(5, 13) != t.attr(5, 12); })) << t.dump();
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 5); })) << t.dump();
    EXPECT_EQ(t.text_cp437(field_col, 4, 24), "laps/????? 1_18_532.HLA ");
}
