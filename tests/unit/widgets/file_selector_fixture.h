// The file selector's tests, on both systems and on POSIX only: a scratch
// folder of hotlaps, and the screen as the selector leaves it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/conio.h"
#include "support/headless_backend.h"
#include "support/test_files.h"
#include "widgets/file_selector.h"

namespace file_selector_test {

// A scratch folder and a pattern for the files in it.
struct scratch_folder : test_files::scratch_folder {
    std::string pattern(const char* p = "*.HL?") const { return at(p); }
};

// A screen full of varied cells, so that a cell put back wrong shows.
inline void paint_background() {
    for (int row = 1; row <= screen_rows; ++row)
        for (int col = 1; col <= screen_cols; ++col)
            console_screen().cells[row - 1][col - 1] = {uint8_t(33 + (row * 7 + col) % 200),
                                                        uint8_t((row * 31 + col * 3) % 256)};
}

inline std::vector<cell> whole_screen() { return screen_block(1, 1, screen_cols, screen_rows); }

// The screen at each wait for a key.
struct shots {
    std::vector<screen_model> at;
    explicit shots(headless_console& con) {
        con.keys().on_wait = [this](const screen_model& s) { at.push_back(s); };
    }
};

inline const cell& cell_of(const screen_model& s, int col, int row) { return s.cells[row - 1][col - 1]; }

// A list line as the box shows it: columns 32 to 47 in the narrow box.
inline std::string line_text(const screen_model& s, int row, const selector_box& b = {}) {
    std::string out;
    for (int col = b.list_col(); col < b.list_right(); ++col) out += char(cell_of(s, col, row).ch);
    return out;
}

// The state every call leaves, whatever its result.
inline void expect_closed(const std::vector<cell>& before) {
    EXPECT_EQ(whole_screen(), before);
    EXPECT_EQ(gettextattr(), 112);
    EXPECT_TRUE(console_screen().cursor_visible());
    EXPECT_EQ(console_screen().cursor_start, 6);
    EXPECT_EQ(console_screen().cursor_end, 7);
}

}  // namespace file_selector_test
