/*
 * Feeds queued keys to cycle_option on a headless console and checks its return value, the index
 * it leaves behind and the cells it draws. Keys and the on_wait hook are set before the call,
 * since the field runs to its end inside it. The hook copies cells at each key wait, so an entry
 * shows the effect of the keys before it, not of the one about to be read. Tests that need a
 * prepared row, cell attributes or the help box build their own console instead of using run().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/conio.h"
#include "support/headless_backend.h"
#include "support/help_box_scope.h"
#include "console/keys.h"
#include "widgets/option_cycler.h"

namespace {

const char* const helps[] = {"Unknown", "Yes", "No"};  // last = 2
const char* const one[] = {"Only"};
// Seven, two and twelve characters: against a width of 8 these give a small pad, a large pad and a
// cut.
const char* const lengths[] = {"Unknown", "Ab", "Abcdefghijkl"};

constexpr int col = 20, row = 11;  // "Help:" at 20, value at 20 + 4 + 2 = 26
// Written out, not computed: another col, or a label of another length than "Help", needs a new
// value here.
constexpr int value_col = 26;

struct cycle_case {
    const char* what;
    // May lie outside 0..last; such a start counts as 0 before the first key acts, so 3 with one
    // Right ends on 1.
    int16_t index_in;
    std::vector<int> keys;
    // 1 for Enter or Down, -1 for Up, 255 for F10, 0 for Esc. Esc does not undo the stepping: two
    // Rights from 0 still leave index 2.
    int16_t result;
    int16_t index_out;
};

const cycle_case cases[] = {
    {"enter keeps the choice", 1, {key_enter}, 1, 1},
    {"down ends like enter", 1, {key_down}, 1, 1},
    {"up ends with -1", 1, {key_up}, -1, 1},
    {"f10 ends with 255", 1, {key_f10}, 255, 1},
    {"esc keeps the stepping", 0, {key_right, key_right, key_esc}, 0, 2},
    {"right and full stop step on", 0, {key_right, '.', key_enter}, 1, 2},
    {"left and comma step back", 2, {key_left, ',', key_enter}, 1, 0},
    {"left on the first wraps to the last", 0, {key_left, key_enter}, 1, 2},
    {"comma on the first wraps to the last", 0, {',', key_enter}, 1, 2},
    {"right on the last wraps to the first", 2, {key_right, key_enter}, 1, 0},
    {"full stop on the last wraps to the first", 2, {'.', key_enter}, 1, 0},
    {"index below 0 starts on the first", -1, {key_enter}, 1, 0},
    {"index above last starts on the first", 3, {key_right, key_enter}, 1, 1},
    {"a huge index starts on the first", 32767, {key_left, key_enter}, 1, 2},
    {"other keys do nothing", 1, {'a', '7', '<', '>', ' ', key_home, key_end, key_tab, key_f2, key_enter}, 1, 1},
};

struct run_result {
    int16_t result, index;
    std::vector<std::string> shown;  // value cells at every key wait
};

// The name shown at the last wait is also the final one, as the ending key does not step.
run_result run(const char* const* names, int16_t last, int16_t width, int16_t index, const std::vector<int>& keys) {
    headless_console con;
    for (int k : keys) con.keys().push(k);
    run_result r{};
    con.keys().on_wait = [&](const screen_model&) { r.shown.push_back(screen_text(value_col, row, width)); };
    r.index = index;
    r.result = cycle_option(col, row, "Help", last, width, names, &r.index);
    // The last key in the list must end the field; a run that asks for more keys than it was given
    // fails here.
    EXPECT_EQ(con.keys().starved_reads, 0);
    return r;
}

}  // namespace

TEST(CycleOption, KeysStepAndEndTheField) {
    for (const auto& c : cases) {
        run_result r = run(helps, 2, 7, c.index_in, c.keys);
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.index, c.index_out) << c.what;
    }
}

TEST(CycleOption, ShowsTheNameBeforeEveryKey) {
    // Five keys make five waits: the 'x' repeats "Yes", and the third Right wraps from 2 back to
    // 0.
    run_result r = run(helps, 2, 7, 0, {key_right, 'x', key_right, key_right, key_enter});
    EXPECT_EQ(r.shown, (std::vector<std::string>{"Unknown", "Yes    ", "Yes    ", "No     ", "Unknown"}));
}

TEST(CycleOption, OneNameStaysWhateverTheKeys) {
    // With last = 0 a step either way wraps onto the same index.
    run_result r = run(one, 0, 6, 0, {key_left, key_right, ',', '.', key_enter});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.index, 0);
    for (const auto& s : r.shown) EXPECT_EQ(s, "Only  ");
}

TEST(CycleOption, PadsAndCutsNamesToTheWidth) {
    headless_console con;
    // Fills the whole row with a mark, so that any cell the field writes, even with a blank, can
    // be told from one it leaves alone.
    for (int c = 1; c <= screen_cols; ++c) {
        gotoxy(c, row);
        putch('#');
    }
    con.keys().push({key_right, key_right, key_right, key_esc});
    std::vector<std::string> shown;
    // Reads nine cells for a field of eight, so the ninth shows whether drawing stops at the
    // width.
    con.keys().on_wait = [&](const screen_model&) { shown.push_back(screen_text(value_col, row, 9)); };
    int16_t index = 0;
    cycle_option(col, row, "Help", 2, 8, lengths, &index);
    // A long name is cut at eight cells, a short one after it leaves no
    // trace; the cell past the field is never written.
    EXPECT_EQ(shown, (std::vector<std::string>{"Unknown #", "Ab      #", "Abcdefgh#", "Unknown #"}));
    EXPECT_EQ(screen_text(col - 1, row, 1), "#");
}

TEST(CycleOption, LabelAndValueInTheActiveLookThenTheIdleLook) {
    headless_console con;
    con.keys().push({key_right, key_up});
    // Overwritten at each wait, so after the call they hold the last one: the active look after
    // Right moved from "Yes" to "No". The idle look is read from the screen once the call has
    // returned.
    std::vector<cell> label_active, value_active;
    con.keys().on_wait = [&](const screen_model&) {
        label_active = screen_block(col, row, col + 5, row);
        value_active = screen_block(value_col, row, value_col + 6, row);
    };
    int16_t index = 1;
    EXPECT_EQ(cycle_option(col, row, "Help", 2, 7, helps, &index), -1);

    // The size check comes first because the loop indexes text by cell; when it fails it leaves
    // only this lambda, and the test goes on.
    auto expect_cells = [](const std::vector<cell>& cells, const std::string& text, uint8_t attr) {
        ASSERT_EQ(cells.size(), text.size());
        for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i], (cell{uint8_t(text[i]), attr})) << i;
    };
    // "Help:" then one untouched blank before the value column.
    expect_cells(std::vector<cell>(label_active.begin(), label_active.begin() + 5), "Help:", 112);
    EXPECT_EQ(label_active[5], (cell{' ', 7}));
    expect_cells(value_active, "No     ", 30);
    expect_cells(screen_block(col, row, col + 4, row), "Help:", 23);
    expect_cells(screen_block(value_col, row, value_col + 6, row), "No     ", 31);
}

TEST(CycleOption, HelpBoxLeavesTheFieldOnTheSameName) {
    headless_console con;
    help_box_scope help(false);
    // F1 opens the help box; the next key closes it and has no other effect.
    con.keys().push({key_right, key_f1, key_right, key_enter});
    std::vector<std::string> shown;
    std::vector<uint8_t> attrs;
    con.keys().on_wait = [&](const screen_model&) {
        shown.push_back(screen_text(value_col, row, 7));
        attrs.push_back(cell_at(value_col, row).attr);
    };
    int16_t index = 0;
    EXPECT_EQ(cycle_option(col, row, "Help", 2, 7, helps, &index), 1);
    EXPECT_EQ(index, 1);
    // Four waits: the first name, "Yes" after Right, the open help box, then the field again. It
    // must be an ASSERT, as the lines below index up to 3.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[2], "Yes    ");  // the help box covers the row while it waits
    EXPECT_EQ(shown[3], "Yes    ");
    // The active attribute is back too, not just the text under the box.
    EXPECT_EQ(attrs[3], 30);
}
