/*
 * Draws screens through screen_svg and compares the markup piece by piece: background rectangles,
 * glyph runs, cursor and title. The tests start from plain_screen, change cells or cursor fields
 * and pick out tags with all. The documents also go through svg_check::problems, where an empty
 * string means nothing was found, and the last test breaks a good document in one place per case
 * to see that the checker reports it. The expected coordinates rest on 80 by 25 cells, 9 wide and
 * 17 high.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_svg.h"
#include "svg_check.h"

namespace {

// A screen of one attribute with the cursor hidden.
screen_model plain_screen(uint8_t attr) {
    screen_model s{};
    for (auto& row : s.cells)
        for (cell& c : row) c = {' ', attr};
    s.cursor_start = 6 | cursor_hidden_bit;
    return s;
}

// Every piece of doc from an occurrence of start up to and with the next end.
std::vector<std::string> all(const std::string& doc, const std::string& start, const std::string& end) {
    std::vector<std::string> out;
    // The next search starts one character on, so a start inside an earlier piece is found too. A
    // start with no end behind it finishes the search and is left out.
    for (size_t at = doc.find(start); at != std::string::npos; at = doc.find(start, at + 1)) {
        const size_t stop = doc.find(end, at);
        if (stop == std::string::npos) break;
        out.push_back(doc.substr(at, stop + end.size() - at));
    }
    return out;
}

// Column and row count from 1, while the cells array counts from 0. Nothing wraps at the right
// edge, so the text must fit the rest of its row.
void put(screen_model& s, int col, int row, const char* text, uint8_t attr) {
    for (; *text; ++text, ++col) s.cells[row - 1][col - 1] = {uint8_t(*text), attr};
}

}  // namespace

TEST(ScreenSvg, VgaPalette) {
    const char* const vga[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                 "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                 "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
    for (int c = 0; c < 16; ++c) EXPECT_STREQ(dos_colour_hex(c), vga[c]) << c;
}

TEST(ScreenSvg, OneRectanglePerRunOfBackground) {
    screen_model s = plain_screen(0x17);
    // Row 2: blue, red from column 11 on, then light grey (blink bit set:
    // the same background as without it) from column 41 to the end.
    for (int c = 10; c < 80; ++c) s.cells[1][c].attr = c < 40 ? 0x4F : 0xF0;
    // One cell with the blink bit clear amid cells that have it set: 0x70 and 0xF0 share
    // background 7, so the run from column 41 must stay unbroken.
    s.cells[1][45].attr = 0x70;
    const std::string doc = screen_svg(s);
    const std::vector<std::string> rects = all(doc, "<rect ", "/>");
    // The 24 rows of one colour give one rectangle each, and row 2 gives three.
    ASSERT_EQ(rects.size(), 24u + 3u);
    EXPECT_EQ(rects[0], "<rect x=\"0\" y=\"0\" width=\"720\" height=\"17\" fill=\"#0000AA\"/>");
    EXPECT_EQ(rects[1], "<rect x=\"0\" y=\"17\" width=\"90\" height=\"17\" fill=\"#0000AA\"/>");
    // The red run covers cells 10 to 39 counted from 0, so x is 10 * 9 = 90 and the width 30 * 9 =
    // 270.
    EXPECT_EQ(rects[2], "<rect x=\"90\" y=\"17\" width=\"270\" height=\"17\" fill=\"#AA0000\"/>");
    EXPECT_EQ(rects[3], "<rect x=\"360\" y=\"17\" width=\"360\" height=\"17\" fill=\"#AAAAAA\"/>");
    EXPECT_EQ(rects[26], "<rect x=\"0\" y=\"408\" width=\"720\" height=\"17\" fill=\"#0000AA\"/>");
    EXPECT_EQ(svg_check::problems(doc), "");
}

TEST(ScreenSvg, GlyphsInCodePage437EscapedAndOnTheirCells) {
    screen_model s = plain_screen(0x1F);
    // Code page bytes, not UTF-8; the closing 0 is where put stops.
    const uint8_t frame[] = {201, 205, 187, 177, 24, 0};
    put(s, 3, 1, reinterpret_cast<const char*>(frame), 0x1F);
    put(s, 1, 2, "a<b & c>d", 0x1E);  // blanks end a run: no white space inside a text
    put(s, 10, 2, "QR", 0x1C);        // another colour right behind: a run of its own
    s.cells[2][0] = {0, 0x1F};        // NUL and no-break space show nothing
    s.cells[2][1] = {255, 0x1F};
    s.cells[2][2] = {'x', 0x1F};
    const std::string doc = screen_svg(s);
    const std::vector<std::string> texts = all(doc, "<text ", "</text>");
    ASSERT_EQ(texts.size(), 6u);
    // x holds one position per character: column 3 starts at 2 * 9 = 18. The baseline lies 12
    // below the top of its row, so row 2 has y = 17 + 12 = 29.
    EXPECT_EQ(texts[0], "<text x=\"18 27 36 45 54\" y=\"12\" fill=\"#FFFFFF\">╔═╗▒↑</text>");
    EXPECT_EQ(texts[1], "<text x=\"0 9 18\" y=\"29\" fill=\"#FFFF55\">a&lt;b</text>");
    EXPECT_EQ(texts[2], "<text x=\"36\" y=\"29\" fill=\"#FFFF55\">&amp;</text>");
    EXPECT_EQ(texts[3], "<text x=\"54 63 72\" y=\"29\" fill=\"#FFFF55\">c&gt;d</text>");
    // Q stands right behind the d at x = 72, so only the colour parts the two runs.
    EXPECT_EQ(texts[4], "<text x=\"81 90\" y=\"29\" fill=\"#FF5555\">QR</text>");
    EXPECT_EQ(texts[5], "<text x=\"18\" y=\"46\" fill=\"#FFFFFF\">x</text>");
    EXPECT_NE(doc.find("font-family=\"'DejaVu Sans Mono'"), std::string::npos);
    EXPECT_EQ(svg_check::problems(doc), "");
}

TEST(ScreenSvg, CursorWhereItStandsInItsShape) {
    // Start and end lie on a scale of 0 to 7 stretched over the 17 units of a cell. Start 6 lands
    // 12 down, so in row 3 the bar begins at 3 * 17 + 12 = 63 and is 5 high; start 4 lands 8 down
    // and leaves 9.
    const struct {
        const char* what;
        uint8_t start, end;
        int col, row;      // 0-based
        const char* rect;  // empty: no cursor drawn
    } cases[] = {
        {"underline", 6, 7, 24, 3, "<rect x=\"216\" y=\"63\" width=\"9\" height=\"5\" fill=\"#FFFF55\"/>"},
        {"block", 0, 7, 0, 0, "<rect x=\"0\" y=\"0\" width=\"9\" height=\"17\" fill=\"#FFFF55\"/>"},
        {"lower half", 4, 7, 79, 24, "<rect x=\"711\" y=\"416\" width=\"9\" height=\"9\" fill=\"#FFFF55\"/>"},
        {"off the screen: held at its edge", 6, 7, 90, 30,
         "<rect x=\"711\" y=\"420\" width=\"9\" height=\"5\" fill=\"#FFFF55\"/>"},
        {"hidden", 6 | cursor_hidden_bit, 7, 24, 3, ""},
        {"start below end", 7, 6, 24, 3, ""},
    };
    for (const auto& c : cases) {
        screen_model s = plain_screen(0x1E);
        s.cursor_start = c.start;
        s.cursor_end = c.end;
        s.cursor_col = c.col;
        s.cursor_row = c.row;
        const std::string doc = screen_svg(s);
        // The cursor comes last, over the glyphs.
        const size_t glyphs_end = doc.rfind("</g>");
        // Skips the four characters of the closing tag and the line break behind it.
        const std::string after = doc.substr(glyphs_end + 5);
        EXPECT_EQ(after, std::string(c.rect) + (*c.rect ? "\n" : "") + "</svg>\n") << c.what;
        EXPECT_EQ(svg_check::problems(doc), "") << c.what;
    }
}

TEST(ScreenSvg, TitleEscaped) {
    const std::string doc = screen_svg(plain_screen(7), "F1 & F2 <keys>");
    EXPECT_NE(doc.find("<title>F1 &amp; F2 &lt;keys&gt;</title>"), std::string::npos);
    EXPECT_EQ(svg_check::problems(doc), "");
}

TEST(ScreenSvg, CheckerCatchesBrokenDocuments) {
    const std::string good = screen_svg(plain_screen(7));
    // Changes the first occurrence only. The text in from must occur in the document: otherwise
    // find gives npos and replace throws.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string d = good;
        d.replace(d.find(from), from.size(), to);
        return d;
    };
    // clang-format off
    const struct {
        const char* what;
        std::string doc;
    } cases[] = {
        {"unclosed group", replaced("</g>", "")},
        {"wrong root", replaced("<svg ", "<html ")},
        {"wrong size", replaced("width=\"720\" height", "width=\"700\" height")},
        {"rectangle past the last column", replaced("x=\"0\" y=\"17\" width=\"720\"", "x=\"9\" y=\"17\" width=\"720\"")},
        {"rectangle past the last row", replaced("y=\"408\"", "y=\"409\"")},
        {"bare ampersand", replaced("</svg>", "&</svg>")},
        {"unquoted attribute", replaced("y=\"0\"", "y=0")},
        {"not UTF-8", replaced("</svg>", "\xff</svg>")},
        {"a control character", replaced("</svg>", "\x01</svg>")},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_NE(svg_check::problems(c.doc), "") << c.what;
}
