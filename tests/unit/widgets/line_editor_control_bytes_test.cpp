// Bytes a stored text may hold (from the settings file or the command line)
// that a terminal would take as control: on the console they are glyphs,
// drawn in the field's own cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/conio.h"
#include "support/headless_backend.h"
#include "widgets/line_editor.h"
#include "driver/main_screen.h"

namespace {

std::vector<cell> whole_screen() { return screen_block(1, 1, 80, 25); }

}  // namespace

TEST(EditField, ControlBytesInAFieldStayInItsCells) {
    const std::string texts[] = {"A\rB", "A\nB", "\r\n\r\n", "A\bB\a\t\x1b[2J", std::string(12, '\n')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        headless_console con;
        puttext(1, 1, 80, 25, main_screen);
        std::vector<cell> before = whole_screen();

        std::string buf = text;
        con.keys().push(13);
        edit_field(25, 16, buf, text_kind::free_text, 59, 12, 112, 31);
        EXPECT_EQ(buf, text);

        std::vector<cell> after = whole_screen();
        for (int col = 1; col <= 80; ++col)
            for (int row = 1; row <= 25; ++row) {
                const cell& now = after[size_t((row - 1) * 80 + col - 1)];
                if (row == 16 && col >= 25 && col < 37) {
                    size_t i = size_t(col - 25);
                    uint8_t want = i < text.size() ? uint8_t(text[i]) : ' ';
                    EXPECT_EQ(now, (cell{want, 31})) << "field cell " << col;
                } else {
                    ASSERT_EQ(now, before[size_t((row - 1) * 80 + col - 1)]) << "cell " << col << "," << row;
                }
            }
    }
}
