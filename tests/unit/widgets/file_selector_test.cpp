#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/keys.h"
#include "file_selector_fixture.h"
#include "support/headless_backend.h"
#include "support/help_box_scope.h"
#include "support/test_files.h"
#include "widgets/file_selector.h"

namespace {

using file_selector_test::cell_of;
using file_selector_test::expect_closed;
using file_selector_test::line_text;
using file_selector_test::paint_background;
using file_selector_test::scratch_folder;
using file_selector_test::shots;
using file_selector_test::whole_screen;

// n hotlap files whose sorted order is their number: LAP00.HLA, LAP01.HLA ...
std::vector<std::string> make_laps(const scratch_folder& d, int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "LAP%02d.HLA", i);
        names.push_back(name);
    }
    for (int i = n - 1; i >= 0; --i) d.file(names[size_t(i)]);  // created out of order
    return names;
}

// The attribute of a whole list line (columns 32-47), or -1 when mixed.
int line_attr(const screen_model& s, int row, const selector_box& b = {}) {
    int a = cell_of(s, b.list_col(), row).attr;
    for (int col = b.list_col() + 1; col < b.list_right(); ++col)
        if (cell_of(s, col, row).attr != a) return -1;
    return a;
}

std::string shown(const std::string& name, const selector_box& b = {}) {
    const size_t cells = size_t(b.name_cells);
    std::string out(cells + 1, ' ');
    out.replace(1, cells, name, 0, cells);
    out.resize(cells + 1, ' ');
    return out;
}

// The row of the one thumb on the track (white on black), or -1 when the
// track is not ten shade cells and one thumb.
int thumb_row(const screen_model& s, const selector_box& b = {}) {
    int thumb = -1;
    for (int row = 12; row <= 21; ++row) {
        const cell& c = cell_of(s, b.bar_col(), row);
        if (c.attr != 15) return -1;
        if (c.ch == 219) {
            if (thumb != -1) return -1;
            thumb = row;
        } else if (c.ch != 176) {
            return -1;
        }
    }
    return thumb;
}

// Checks that the twelve list rows show consecutive names from top, the
// highlight on row highlight, and the column after the names blank.
void expect_list(const screen_model& s, const std::vector<std::string>& names, size_t top, int highlight,
                 const char* when, const selector_box& b = {}) {
    for (int row = 11; row <= 22; ++row) {
        size_t index = top + size_t(row - 11);
        std::string want = index < names.size() ? shown(names[index], b) : std::string(size_t(b.name_cells) + 1, ' ');
        EXPECT_EQ(line_text(s, row, b), want) << when << ", row " << row;
        EXPECT_EQ(line_attr(s, row, b), row == highlight ? 7 : 48) << when << ", row " << row;
        EXPECT_EQ(cell_of(s, b.list_right(), row), (cell{' ', 48})) << when << ", row " << row;
    }
}

// A key typed in the list, after_ms after the key before it.
struct typed_key {
    int64_t after_ms;
    int key;
};

// Types keys in the list of the files in d, each at its time, then Enter:
// the name picked is picked, and no key was read before it was there.
void expect_typing_picks(const scratch_folder& d, const std::vector<typed_key>& keys, const char* picked) {
    headless_console con;
    int64_t now = 5000;
    size_t waits = 0;
    con.keys().on_wait = [&](const screen_model&) {
        if (waits < keys.size()) now += keys[waits].after_ms;
        ++waits;
    };
    for (const typed_key& k : keys) con.keys().push(k.key);
    con.keys().push(key_enter);
    char dest[128] = "";
    EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest, [&] { return now; }), 1);
    EXPECT_STREQ(dest, picked);
    EXPECT_EQ(con.keys().starved_reads, 0);
}

}  // namespace

TEST(FileSelector, FramePictureIsTheDoubleBoxWithTheListFrameAndScrollBar) {
    // Columns 29 to 51 of each row: the characters, then the attributes.
    auto row_chars = [](int row) {
        std::vector<int> c(23, ' ');
        c.front() = c.back() = 186;
        if (row == 8 || row == 24) {
            std::fill(c.begin() + 1, c.end() - 1, 205);
            c.front() = row == 8 ? 201 : 200;
            c.back() = row == 8 ? 187 : 188;
        } else if (row == 10 || row == 23) {
            std::fill(c.begin() + 3, c.begin() + 20, 196);
            c[2] = row == 10 ? 218 : 192;
            c[20] = row == 10 ? 191 : 217;
        } else if (row >= 11 && row <= 22) {
            c[2] = 179;
            c[20] = row == 11 ? 24 : row == 22 ? 25 : 176;
        }
        return c;
    };
    ASSERT_EQ(selector_frame_bytes, 782);
    for (int row = 8; row <= 24; ++row) {
        std::vector<int> chars = row_chars(row);
        for (int col = 29; col <= 51; ++col) {
            size_t at = size_t(((row - 8) * 23 + col - 29) * 2);
            int attr = (row == 8 || row == 9 || row == 24 || col == 29 || col == 51) ? 56
                       : (col == 49 && row >= 11 && row <= 22)                       ? 15
                                                                                     : 48;
            EXPECT_EQ(selector_frame[at], chars[size_t(col - 29)]) << "col " << col << " row " << row;
            EXPECT_EQ(selector_frame[at + 1], attr) << "col " << col << " row " << row;
        }
    }
}

TEST(FileSelector, NoFilesIsClosedByAnyOneKey) {
    scratch_folder d;
    d.file("SETUP.CSA");  // present, but not a match
    const int keys[] = {'x', key_enter, key_esc, 's', key_up, key_down, key_f1, key_f2};
    for (int key : keys) {
        headless_console con;
        paint_background();
        std::vector<cell> before = whole_screen();
        shots s(con);
        con.keys().push({key, 'Q'});
        char dest[128] = "KEEP.HLA";
        EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest), 0) << key;
        EXPECT_STREQ(dest, "KEEP.HLA");
        // One wait only: no help box opened for F1.
        ASSERT_EQ(s.at.size(), 1u) << key;
        const screen_model& box = s.at[0];
        EXPECT_FALSE(box.cursor_visible());
        for (int row = 8; row <= 24; ++row)
            for (int col = 29; col <= 51; ++col) {
                size_t at = size_t(((row - 8) * 23 + col - 29) * 2);
                cell want{selector_frame[at], selector_frame[at + 1]};
                if (row == 9 && col >= 32 && col < 32 + 12) want = {uint8_t("Hotlap Files"[col - 32]), 63};
                if (row == 11 && col >= 33 && col < 33 + 9) want = {uint8_t("No Files."[col - 33]), 52};
                EXPECT_EQ(cell_of(box, col, row), want) << "key " << key << " col " << col << " row " << row;
            }
        expect_closed(before);
        EXPECT_EQ(getch(), 'Q') << key;  // the one key was taken whole, no more
    }
}

TEST(FileSelector, OneName) {
    scratch_folder d;
    auto names = make_laps(d, 1);
    headless_console con;
    paint_background();
    std::vector<cell> before = whole_screen();
    shots s(con);
    con.keys().push({key_up, key_down, 's', key_enter});
    char dest[128] = "";
    EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest), 1);
    EXPECT_STREQ(dest, "LAP00.HLA");  // the bare name, without the folder
    ASSERT_EQ(s.at.size(), 4u);
    expect_list(s.at[0], names, 0, 11, "opened");
    EXPECT_EQ(thumb_row(s.at[0]), 21);
    EXPECT_FALSE(s.at[0].cursor_visible());
    // Up, Down and s draw nothing with a single name.
    for (size_t i = 1; i < s.at.size(); ++i)
        EXPECT_EQ(std::memcmp(s.at[i].cells, s.at[0].cells, sizeof s.at[0].cells), 0) << "after key " << i;
    expect_closed(before);
}

TEST(FileSelector, TwelveNamesFitWithoutScrolling) {
    scratch_folder d;
    auto names = make_laps(d, 12);
    headless_console con;
    shots s(con);
    for (int i = 0; i < 12; ++i) con.keys().push(key_down);
    con.keys().push(key_enter);
    char dest[128] = "";
    EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest), 1);
    EXPECT_STREQ(dest, "LAP11.HLA");
    ASSERT_EQ(s.at.size(), 13u);
    expect_list(s.at[0], names, 0, 11, "opened");
    EXPECT_EQ(thumb_row(s.at[0]), 12);
    expect_list(s.at[5], names, 0, 16, "after 5 Downs");
    EXPECT_EQ(thumb_row(s.at[5]), 15);  // 5 * 10 / 11 = 4
    expect_list(s.at[11], names, 0, 22, "after 11 Downs");
    EXPECT_EQ(thumb_row(s.at[11]), 21);
    // Down on the last name: nothing moves.
    EXPECT_EQ(std::memcmp(s.at[12].cells, s.at[11].cells, sizeof s.at[0].cells), 0);
}

TEST(FileSelector, ThirteenNamesScrollDownAndBackUp) {
    scratch_folder d;
    auto names = make_laps(d, 13);
    headless_console con;
    paint_background();
    std::vector<cell> before = whole_screen();
    shots s(con);
    for (int i = 0; i < 12; ++i) con.keys().push(key_down);
    for (int i = 0; i < 12; ++i) con.keys().push(key_up);
    con.keys().push(key_enter);
    char dest[128] = "";
    EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest), 1);
    EXPECT_STREQ(dest, "LAP00.HLA");
    ASSERT_EQ(s.at.size(), 25u);
    expect_list(s.at[11], names, 0, 22, "after 11 Downs");
    // The twelfth Down scrolls: LAP00 leaves, LAP12 comes in highlighted.
    expect_list(s.at[12], names, 1, 22, "after 12 Downs");
    EXPECT_EQ(thumb_row(s.at[12]), 21);
    expect_list(s.at[23], names, 1, 11, "after 11 Ups");
    EXPECT_EQ(thumb_row(s.at[23]), 12);
    // The twelfth Up scrolls LAP00 back in on the top line.
    expect_list(s.at[24], names, 0, 11, "after 12 Ups");
    EXPECT_EQ(thumb_row(s.at[24]), 12);
    expect_closed(before);
}

TEST(FileSelector, TwentyOneNamesThumbRowsAndTheLowerCaseS) {
    scratch_folder d;
    auto names = make_laps(d, 21);
    headless_console con;
    shots s(con);
    // Down and s alike; S, Left and F2 are not list keys.
    std::vector<int> keys{'s', 'S', key_left, key_f2};
    for (int i = 1; i < 20; ++i) keys.push_back(i % 2 ? key_down : 's');
    keys.push_back('s');  // on the last name: nothing
    for (int k : keys) con.keys().push(k);
    con.keys().push(key_enter);
    char dest[128] = "";
    EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest), 1);
    EXPECT_STREQ(dest, "LAP20.HLA");
    ASSERT_EQ(s.at.size(), keys.size() + 1);

    // The position at each wait, from the keys pressed so far.
    int position = 0;
    for (size_t i = 0; i < s.at.size(); ++i) {
        if (i > 0 && (keys[i - 1] == key_down || keys[i - 1] == 's') && position < 20) ++position;
        int row = position < 11 ? 11 + position : 22;
        expect_list(s.at[i], names, size_t(position - (row - 11)), row, ("wait " + std::to_string(i)).c_str());
    }
    // The thumb rule for the last index 20, by position.
    const int thumb[][2] = {{0, 12}, {1, 12}, {2, 12}, {3, 12}, {4, 13}, {5, 13}, {11, 16}, {19, 20}, {20, 21}};
    for (const auto& t : thumb) {
        // Wait 0 is position 0, waits 1-4 position 1, then one more per key.
        size_t wait = t[0] == 0 ? 0 : size_t(t[0]) + 3;
        EXPECT_EQ(thumb_row(s.at[wait]), t[1]) << "position " << t[0];
    }
}

TEST(FileSelector, EscAfterMovingLeavesTheDestination) {
    scratch_folder d;
    make_laps(d, 13);
    headless_console con;
    paint_background();
    std::vector<cell> before = whole_screen();
    for (int i = 0; i < 14; ++i) con.keys().push(key_down);
    con.keys().push({key_up, key_esc});
    char dest[128] = "KEEP.HLA";
    EXPECT_EQ(select_file("Setup Files", d.pattern().c_str(), dest, sizeof dest), 0);
    EXPECT_STREQ(dest, "KEEP.HLA");
    expect_closed(before);
}

TEST(FileSelector, HelpBoxInTheListChangesNothing) {
    scratch_folder d;
    auto names = make_laps(d, 3);
    headless_console con;
    help_box_scope help;
    shots s(con);
    con.keys().push({key_down, key_f1, 'x', key_enter});
    char dest[128] = "";
    EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest), 1);
    EXPECT_STREQ(dest, "LAP01.HLA");
    ASSERT_EQ(s.at.size(), 4u);
    EXPECT_EQ(cell_of(s.at[2], 16, 4).ch, 201);  // the help box, waiting for its key
    EXPECT_EQ(std::memcmp(s.at[3].cells, s.at[1].cells, sizeof s.at[0].cells), 0);
}

// The box as wide as its longest name: the narrow box while every name
// fits 15 cells, growing right from column 29, then moving left.
TEST(FileSelector, TheBoxIsAsWideAsTheLongestName) {
    const struct {
        size_t longest;
        int left, right;
    } cases[] = {
        {0, 29, 51},  {9, 29, 51},  {15, 29, 51}, {16, 29, 52}, {18, 29, 54},
        {44, 29, 80}, {45, 28, 80}, {60, 13, 80}, {72, 1, 80},  {79, 1, 80},
    };
    for (const auto& c : cases) {
        const selector_box b = selector_box_for(c.longest);
        EXPECT_EQ(b.left, c.left) << c.longest;
        EXPECT_EQ(b.right, c.right) << c.longest;
        EXPECT_EQ(b.name_cells, int(std::clamp(c.longest, size_t(15), size_t(72)))) << c.longest;
        EXPECT_EQ(b.bar_col(), c.right - 2) << c.longest;
    }
    // The narrow box's picture is the stored one, cell for cell.
    const std::vector<uint8_t> narrow = selector_frame_cells(selector_box_for(3));
    EXPECT_EQ(narrow, std::vector<uint8_t>(selector_frame, selector_frame + selector_frame_bytes));
}

// A name of every width a folder of game laps can hold, opened as the
// field does: the frame, title, lines and bar where the box stands, the
// name whole, and the screen under the box back afterwards.
TEST(FileSelector, WideBoxShowsTheLongestNameWhole) {
    const size_t lengths[] = {16, 18, 44, 45, 60, 72};
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        scratch_folder d;
        const std::string name = ("GP2MON1_23_456" + std::string(80, 'X')).substr(0, length - 4) + ".HLD";
        const std::vector<std::string> names{"A.HLA", name};
        for (const std::string& n : names) d.file(n);
        headless_console con;
        paint_background();
        const std::vector<cell> before = whole_screen();
        shots s(con);
        con.keys().push({key_down, key_enter});
        char dest[80] = "";
        EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest), 1);
        EXPECT_EQ(std::string(dest), name);
        ASSERT_EQ(s.at.size(), 2u);
        const selector_box b = selector_box_for(length);
        const std::vector<uint8_t> frame = selector_frame_cells(b);
        for (int row = 8; row <= 24; ++row)
            for (int col = b.left; col <= b.right; ++col) {
                const bool inside = row == 9 || (row >= 11 && row <= 22 && col >= b.list_col() && col <= b.bar_col());
                if (inside) continue;
                const size_t at = size_t(((row - 8) * b.cols() + col - b.left) * 2);
                EXPECT_EQ(cell_of(s.at[1], col, row), (cell{frame[at], frame[at + 1]})) << col << "," << row;
            }
        for (int col = b.left; col < b.list_col(); ++col) EXPECT_EQ(cell_of(s.at[1], col, 9).attr, 56);
        EXPECT_EQ(cell_of(s.at[1], b.list_col(), 9), (cell{'H', 63}));
        expect_list(s.at[1], names, 0, 12, "after Down", b);
        EXPECT_EQ(thumb_row(s.at[1], b), 21);
        expect_closed(before);
    }
}

// Names longer than the widest line differ anywhere, also just where
// the first form would leave characters out: each is shown differently,
// and none looks like a name shown whole.
TEST(FileSelector, NamesLongerThanTheWidestLineStayApart) {
    scratch_folder d;
    const std::string start(34, 'L'), end(35, 'E');
    std::vector<std::string> names;
    for (char c : {'1', '2', '3'}) names.push_back(start + "GP2_" + c + "_" + end + ".HLA");  // 79 characters
    // A name of exactly the widest line that reads like the first one's first form.
    names.push_back(list_name(names[0].c_str()));
    ASSERT_EQ(names.back().size(), 72u);
    for (const std::string& n : names) d.file(n);
    file_list list = load_file_list(d.pattern().c_str(), 79);
    ASSERT_EQ(list.count(), 4);
    std::set<std::string> forms;
    for (int32_t i = 0; i < list.count(); ++i) {
        const std::string form = list.shown(i);
        EXPECT_LE(form.size(), widest_list_name) << list[i];
        if (std::string(list[i]).size() == 72) {
            EXPECT_EQ(form, list[i]);
        }
        forms.insert(form);
    }
    EXPECT_EQ(forms.size(), 4u);

    // On the screen: the whole width, every line another.
    headless_console con;
    shots s(con);
    con.keys().push({key_end, key_enter});
    char dest[80] = "";
    EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest), 1);
    ASSERT_EQ(s.at.size(), 2u);
    const selector_box b = selector_box_for(79);
    std::set<std::string> lines;
    for (int row = 11; row <= 14; ++row) lines.insert(line_text(s.at[0], row, b));
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::string(dest), std::string(list[3]));
}

// Long names that differ only where the first shortened form leaves
// characters out: each line shows what tells its name apart, so that no
// other name of the list could be the one it stands for.
TEST(FileSelector, AShortenedNameShowsWhatTellsItApart) {
    const std::string l36(36, 'L'), e35(35, 'E'), a40(40, 'A'), z35(35, 'Z');
    const struct {
        const char* what;
        std::vector<std::string> names;  // in the list's order
    } cases[] = {
        {"just behind the first form's start",
         {l36 + "_1_" + e35 + ".HLA", l36 + "_2_" + e35 + ".HLA", l36 + "_3_" + e35 + ".HLA"}},
        {"just before the first form's end",
         {a40 + "GP2_1_" + std::string(20, 'M') + z35 + ".HLA", a40 + "GP2_2_" + std::string(20, 'M') + z35 + ".HLA"}},
        {"beside a name that differs in sight",
         {l36 + "_1_" + e35 + ".HLA", l36 + "_2_" + e35 + ".HLA", "M" + l36 + "_1_" + e35 + ".HLA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_folder d;
        for (const std::string& n : c.names) d.file(n);
        headless_console con;
        shots s(con);
        con.keys().push(key_esc);
        char dest[256] = "";
        select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest);
        ASSERT_EQ(s.at.size(), 1u);
        const selector_box b = selector_box_for(widest_list_name + 1);
        for (size_t k = 0; k < c.names.size(); ++k) {
            // The line's name cells: a start, the '~', an end.
            const std::string form = line_text(s.at[0], list_top + int(k), b).substr(1);
            ASSERT_EQ(form.size(), widest_list_name);
            const size_t at = form.find('~');
            ASSERT_NE(at, std::string::npos) << form;
            const std::string start = form.substr(0, at), end = form.substr(at + 1);
            for (size_t other = 0; other < c.names.size(); ++other) {
                const std::string& n = c.names[other];
                const bool fits = n.size() > form.size() && n.compare(0, start.size(), start) == 0 &&
                                  n.compare(n.size() - end.size(), end.size(), end) == 0;
                EXPECT_EQ(fits, other == k) << form << " and " << n;
            }
        }
    }
}

TEST(FileSelector, LongNamesAreHandedBackWholeWhenTheyFit) {
    scratch_folder d;
    const std::string long_name = "A_VERY_LONG_HOTLAP_NAME.HLA";
    const std::string too_long = std::string(40, 'Z') + ".HLA";
    d.file(long_name);
    d.file(too_long);
    d.file("caf\xc3\xa9.HLA");
    headless_console con;
    shots s(con);
    con.keys().push({key_down, key_down, key_up, key_enter});
    char dest[32] = "";  // room for 31 characters: the 44 of too_long do not fit
    EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest), 1);
    EXPECT_EQ(std::string(dest), long_name);
    ASSERT_EQ(s.at.size(), 4u);
    // The box as wide as the longest name offered, not the one left out.
    const selector_box b = selector_box_for(long_name.size());
    expect_list(s.at[0], {long_name, "caf\x82.HLA"}, 0, 11, "opened", b);
    expect_list(s.at[2], {long_name, "caf\x82.HLA"}, 0, 12, "after Down, Down", b);
    EXPECT_EQ(thumb_row(s.at[2], b), 21);  // the second Down found no third name

    // With room for all, the long one is offered too, whole.
    con.keys().push({key_down, key_down, key_enter});
    char wide[128] = "";
    EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), wide, sizeof wide), 1);
    EXPECT_EQ(std::string(wide), too_long);
}

namespace {

// The screen after each key of a run of the list over names, picked or not.
std::vector<screen_model> screens_after(const scratch_folder& d, const std::vector<int>& keys) {
    headless_console con;
    shots s(con);
    con.keys().push(std::initializer_list<int>{});
    for (int k : keys) con.keys().push(k);
    con.keys().push(key_esc);
    char dest[128] = "";
    select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest);
    return s.at;
}

bool same_cells(const screen_model& a, const screen_model& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0;
}

std::vector<int> repeat(int key, int n, std::vector<int> before = {}) {
    before.insert(before.end(), size_t(n), key);
    return before;
}

}  // namespace

// PgDn and PgUp are twelve Downs and Ups, Home and End as many as it takes:
// the same list, highlight and thumb, each clamped at the ends.
TEST(FileSelector, PageKeysHomeAndEndLandWhereTheArrowsWould) {
    scratch_folder d;
    const auto names = make_laps(d, 100);
    struct jump_case {
        const char* what;
        std::vector<int> before;  // keys that set the start
        int key;
        int arrow;  // the arrow it stands for
        int times;
        size_t top;     // the name on row 11 afterwards
        int highlight;  // the highlighted row afterwards
    };
    const std::vector<int> to_end = repeat(key_down, 99);
    const jump_case cases[] = {
        {"PgDn from the first name", {}, key_pgdn, key_down, 12, 1, 22},
        {"PgDn from the bottom row", repeat(key_down, 11), key_pgdn, key_down, 12, 12, 22},
        {"PgDn from the middle", repeat(key_down, 3), key_pgdn, key_down, 12, 4, 22},
        {"PgDn near the end is clamped", repeat(key_down, 95), key_pgdn, key_down, 4, 88, 22},
        {"PgUp from the last name", to_end, key_pgup, key_up, 12, 87, 11},
        {"PgUp near the start is clamped", repeat(key_down, 3), key_pgup, key_up, 3, 0, 11},
        {"PgUp from the middle", repeat(key_up, 5, repeat(key_down, 40)), key_pgup, key_up, 12, 23, 11},
        {"End", {}, key_end, key_down, 99, 88, 22},
        {"End from the middle", repeat(key_down, 50), key_end, key_down, 49, 88, 22},
        {"Home from the last name", to_end, key_home, key_up, 99, 0, 11},
        {"Home from the middle", repeat(key_up, 3, repeat(key_down, 50)), key_home, key_up, 47, 0, 11},
    };
    for (const jump_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> jump = c.before, arrows = c.before;
        jump.push_back(c.key);
        arrows.insert(arrows.end(), size_t(c.times), c.arrow);
        const auto by_jump = screens_after(d, jump);
        const auto by_arrows = screens_after(d, arrows);
        ASSERT_FALSE(by_jump.empty());
        const screen_model& got = by_jump.back();
        expect_list(got, names, c.top, c.highlight, c.what);
        EXPECT_TRUE(same_cells(got, by_arrows.back()));
        const size_t position = c.top + size_t(c.highlight - 11);
        EXPECT_EQ(thumb_row(got), 11 + std::max(1, int(position * 10 / 99)));
    }
}

TEST(FileSelector, JumpKeysAtTheEndsDrawNothing) {
    scratch_folder d;
    make_laps(d, 30);
    const struct {
        const char* what;
        std::vector<int> keys;
    } cases[] = {
        {"Home and PgUp on the first name", {key_home, key_pgup}},
        {"End and PgDn on the last name", {key_end, key_end, key_pgdn}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = screens_after(d, c.keys);
        ASSERT_GE(s.size(), 3u);
        for (size_t i = s.size() - 2; i + 1 < s.size(); ++i) EXPECT_TRUE(same_cells(s[i], s[i + 1])) << i;
    }
}

// How the list is redrawn: lines move as for Up and Down when the list
// moves less than its height, and the twelve lines are written once,
// without any scrolling, when it moves further.
TEST(FileSelector, JumpsScrollWithinAPageAndRepaintBeyond) {
    scratch_folder d;
    const auto names = make_laps(d, 100);
    const struct {
        const char* what;
        std::vector<int> keys;
        int hints;  // lines moved for the last key
        size_t top;
        int highlight;
    } cases[] = {
        {"PgDn from the first name moves one line", {key_pgdn}, 1, 1, 22},
        {"PgDn from the fourth row moves four lines", repeat(key_pgdn, 1, repeat(key_down, 3)), 4, 4, 22},
        {"PgUp from the bottom row moves one line", repeat(key_pgup, 1, repeat(key_down, 60)), 1, 48, 11},
        {"PgUp from the top row repaints", repeat(key_pgup, 1, repeat(key_up, 11, repeat(key_down, 60))), 0, 37, 11},
        {"PgDn from the bottom row repaints", repeat(key_pgdn, 1, repeat(key_down, 11)), 0, 12, 22},
        {"End repaints", {key_end}, 0, 88, 22},
        {"Home from the end repaints", {key_end, key_home}, 0, 0, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless_console con;
        // The scrolls the console hands the backend with each screen.
        struct hint_backend : headless_backend {
            std::vector<int> hints;
            void present(const screen_model& m) override {
                headless_backend::present(m);
                hints.push_back(m.hints_lost ? -1 : m.hint_count);
            }
        } backend;
        console_attach(&backend);
        std::vector<screen_model> at;
        backend.on_wait = [&](const screen_model& m) { at.push_back(m); };
        for (int k : c.keys) backend.push(k);
        backend.push(key_esc);
        char dest[128] = "";
        select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest);
        console_attach(&con.keys());
        ASSERT_EQ(at.size(), c.keys.size() + 1);
        ASSERT_EQ(backend.hints.size(), at.size());
        EXPECT_EQ(backend.hints.back(), c.hints);
        expect_list(at.back(), names, c.top, c.highlight, c.what);
    }
}

// Typing goes to the next name that begins with what was typed; characters
// typed within a second of each other make one prefix.
TEST(FileSelector, TypingFindsTheNextNameThatBeginsWithIt) {
    scratch_folder d;
    for (const char* n : {"ALPHA.HLA", "BETA.HLA", "BRAVO.HLA", "bravo2.HLA", "CHARLIE.HLA", "DELTA.HLA", "delta9.HLA",
                          "_X.HLA", "SETUP.HLA"})
        d.file(n);
    const struct {
        const char* what;
        std::vector<typed_key> keys;
        const char* picked;
    } cases[] = {
        {"a letter", {{0, 'b'}}, "BETA.HLA"},
        {"upper and lower case alike", {{0, 'B'}}, "BETA.HLA"},
        {"the same letter again, later: the next such name", {{0, 'b'}, {2000, 'b'}}, "BRAVO.HLA"},
        {"a prefix typed quickly", {{0, 'b'}, {300, 'r'}}, "BRAVO.HLA"},
        {"a long prefix", {{0, 'b'}, {100, 'R'}, {100, 'a'}, {100, 'v'}, {100, 'o'}, {100, '2'}}, "bravo2.HLA"},
        {"a second apart still extends", {{0, 'b'}, {1000, 'r'}}, "BRAVO.HLA"},
        {"longer apart starts again", {{0, 'b'}, {1001, 'r'}}, "BETA.HLA"},
        {"round from the end to the start", {{0, 'd'}, {2000, 'd'}, {2000, 'd'}}, "DELTA.HLA"},
        {"no name begins with it: the highlight stays", {{0, 'c'}, {2000, 'z'}}, "CHARLIE.HLA"},
        {"other name characters", {{0, '_'}}, "_X.HLA"},
        {"an arrow ends the prefix", {{0, 'b'}, {100, key_down}, {100, 'r'}}, "BRAVO.HLA"},
        {"lower-case s is still Down", {{0, 's'}}, "BETA.HLA"},
        {"upper-case S finds", {{0, 'S'}}, "SETUP.HLA"},
        {"from the last name round to the first", {{0, key_end}, {0, 'a'}}, "ALPHA.HLA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_typing_picks(d, c.keys, c.picked);
    }
}

// Lower-case s starts no name (it is the list's Down), but inside a name
// being typed it is the letter like any other.
TEST(FileSelector, LowerCaseSInsideATypedNameIsTheLetter) {
    scratch_folder d;
    for (const char* n : {"GP2MON.HLA", "GP2SIL.HLA", "GP2SPA.HLA", "LAPS.HLA", "SETUP.HLA"}) d.file(n);
    const struct {
        const char* what;
        std::vector<typed_key> keys;
        const char* picked;
    } cases[] = {
        {"s on its own is Down", {{0, 's'}, {0, 's'}}, "GP2SPA.HLA"},
        {"s after a typed start extends it", {{0, 'g'}, {100, 'p'}, {100, '2'}, {100, 's'}}, "GP2SIL.HLA"},
        {"and further letters after it", {{0, 'g'}, {100, 'p'}, {100, '2'}, {100, 's'}, {100, 'p'}}, "GP2SPA.HLA"},
        {"s ending a typed name", {{0, 'l'}, {100, 'a'}, {100, 'p'}, {100, 's'}}, "LAPS.HLA"},
        {"s a while after the typing is Down again", {{0, 'g'}, {2000, 's'}}, "GP2SPA.HLA"},
        {"s after an arrow is Down", {{0, 'g'}, {100, key_down}, {100, 's'}}, "LAPS.HLA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_typing_picks(d, c.keys, c.picked);
    }
}

TEST(FileSelector, TypingToANameFarAwayScrollsItIntoSight) {
    scratch_folder d;
    auto names = make_laps(d, 40);
    d.file("ZULU.HLA");
    names.push_back("ZULU.HLA");
    headless_console con;
    shots s(con);
    con.keys().push({'z', 'l', key_enter});
    char dest[128] = "";
    EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest, [] { return int64_t(0); }), 1);
    EXPECT_STREQ(dest, "ZULU.HLA");  // "zl", typed at once, begins no name: the highlight stays
    ASSERT_EQ(s.at.size(), 3u);
    expect_list(s.at[1], names, 29, 22, "after z");
    EXPECT_EQ(thumb_row(s.at[1]), 21);
    EXPECT_TRUE(same_cells(s.at[2], s.at[1]));
}

TEST(FileSelector, HelpBoxInTheListLeavesTheCursorHidden) {
    scratch_folder d;
    make_laps(d, 3);
    headless_console con;
    help_box_scope help(true);  // as from a text field, whose cursor shows
    std::vector<bool> visible;
    con.keys().on_wait = [&](const screen_model& m) { visible.push_back(m.cursor_visible()); };
    con.keys().push({key_f1, ' ', key_down, key_enter});
    char dest[128] = "";
    EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest), 1);
    EXPECT_EQ(visible, (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(console_screen().cursor_visible());  // shown again as the selector closes
}

// The wide box moves as the narrow one: lines scrolled inside its list,
// page keys, Home, End and typing landing where they would, the frame
// around the list untouched, the screen under the box back at the end.
TEST(FileSelector, WideBoxScrollsPagesAndFindsAsTheNarrowOne) {
    scratch_folder d;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "GP2MON1_%02d_456_QUALIFYING_RECORDING.HLD", 10 + i);
        names.push_back(name);
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) d.file(*it);
    const selector_box b = selector_box_for(names[0].size());
    ASSERT_GT(b.name_cells, 15);
    const struct {
        const char* what;
        std::vector<int> keys;
        size_t top;
        int highlight;
    } cases[] = {
        {"Down past the bottom scrolls", repeat(key_down, 13), 2, 22},
        {"and Up past the top", repeat(key_up, 13, repeat(key_down, 13)), 0, 11},
        {"PgDn", {key_pgdn}, 1, 22},
        {"PgDn twice", {key_pgdn, key_pgdn}, 13, 22},
        {"End", {key_end}, 28, 22},
        {"End, PgUp", {key_end, key_pgup}, 27, 11},
        {"End, Home", {key_end, key_home}, 0, 11},
        {"typed digits of a lap", {'G', 'P', '2', 'M', 'O', 'N', '1', '_', '3'}, 9, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless_console con;
        paint_background();
        const std::vector<cell> before = whole_screen();
        shots s(con);
        for (int k : c.keys) con.keys().push(k);
        con.keys().push(key_esc);
        char dest[80] = "KEEP";
        EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest, [] { return int64_t(0); }), 0);
        ASSERT_EQ(s.at.size(), c.keys.size() + 1);
        const screen_model& got = s.at.back();
        expect_list(got, names, c.top, c.highlight, c.what, b);
        const size_t position = c.top + size_t(c.highlight - 11);
        EXPECT_EQ(thumb_row(got, b), 11 + std::max(1, int(position * 10 / 39)));
        // Outside the list's lines and the track, the box as it opened.
        for (int row = 8; row <= 24; ++row)
            for (int col = b.left; col <= b.right; ++col) {
                const bool moving = row >= 11 && row <= 22 && col >= b.list_col() && col <= b.list_right();
                const bool track = col == b.bar_col() && row >= 12 && row <= 21;
                if (!moving && !track) {
                    EXPECT_EQ(cell_of(got, col, row), cell_of(s.at[0], col, row)) << col << "," << row;
                }
            }
        expect_closed(before);
    }
}
