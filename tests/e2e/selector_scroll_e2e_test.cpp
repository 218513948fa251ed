// Scrolling on a real terminal emulator. First the painter alone: what it
// sends for a screen before and after insert and delete line, fed to
// libvterm, must leave every cell as the model has it, whatever the
// terminal offers for scrolling. Then the program: the file selector's
// list scrolled down past its bottom and back up through the real binary,
// on a terminal that says it has margins and on ones that do not.
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "console/conio.h"
#include "dos/cp437.h"
#include "support/headless_backend.h"
#include "terminal/terminal_backend_paint.h"
#include "support/painter_fixtures.h"
#include "pitcard_e2e.h"
#include "widgets/file_selector.h"

namespace {

// libvterm on its own, fed the painter's bytes.
class emulator {
public:
    emulator(int rows, int cols) : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~emulator() { vterm_free(vt_); }
    emulator(const emulator&) = delete;
    emulator& operator=(const emulator&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    // Every cell against the model (a blank by its background only, as it
    // shows), the cursor where the model has it, and the terminal beyond
    // the model black. Empty when all is right; else the first faults.
    std::string differences(const screen_model& m) const {
        std::ostringstream out;
        int faults = 0;
        auto fault = [&](int row, int col, const std::string& what) {
            if (++faults <= 5) out << "row " << row + 1 << " col " << col + 1 << ": " << what << "\n";
        };
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) {
                VTermScreenCell vc;
                vterm_screen_get_cell(screen_, VTermPos{r, c}, &vc);
                const char32_t got = vc.chars[0] ? vc.chars[0] : U' ';
                const int fg = dos_colour(vc.fg), bg = dos_colour(vc.bg);
                if (r >= screen_rows || c >= screen_cols) {
                    if (got != U' ' || bg != 0) fault(r, c, "outside the model, not black");
                    continue;
                }
                const cell& want = m.cells[r][c];
                const bool blank = want.ch == ' ' || want.ch == 0 || want.ch == 255;
                if (blank ? got != U' ' : got != cp437_to_unicode[want.ch])
                    fault(r, c, "U+" + hex(got) + " for byte " + std::to_string(want.ch));
                if (bg != (want.attr >> 4 & 7) || (!blank && fg != (want.attr & 15)))
                    fault(r, c,
                          "colours " + std::to_string(fg) + "/" + std::to_string(bg) + " for attribute " +
                              std::to_string(want.attr));
            }
        VTermPos cursor;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
        if (m.cursor_visible() && (cursor.row != m.cursor_row || cursor.col != m.cursor_col))
            out << "cursor at row " << cursor.row + 1 << " col " << cursor.col + 1 << "\n";
        return out.str();
    }

private:
    static std::string hex(char32_t v) {
        std::ostringstream s;
        s << std::hex << uint32_t(v);
        return s.str();
    }
    // Palette indices in xterm order (red 1, blue 4) as DOS numbers them.
    static int dos_colour(const VTermColor& c) {
        if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return -1;
        const int x = c.indexed.idx;
        return (x & 0b1010) | ((x & 1) << 2) | ((x >> 2) & 1);
    }

    int rows_, cols_;
    VTerm* vt_;
    VTermScreen* screen_;
};

void write_at(int col, int row, int attr, const char* text) {
    gotoxy(col, row);
    textattr(attr);
    cprintf("%s", text);
}

struct change {
    const char* what;
    bool narrow;  // scrolls a rectangle narrower than the screen
    std::function<void()> apply;
};

const change changes[] = {
    {"list scrolls up, new bottom line", true,
     [] {
         window(32, 11, 48, 21);
         textattr(0x30);
         delline();
         window(1, 1, 80, 25);
         write_at(32, 22, 0x07, " NEWNAME.HLA     ");
     }},
    {"list scrolls down, new top line", true,
     [] {
         window(32, 11, 48, 22);
         textattr(0x30);
         insline();
         cprintf(" TOPNAME.HLA     ");
         window(1, 1, 80, 25);
     }},
    {"the line that comes in stays blank, in another colour", true,
     [] {
         window(10, 3, 60, 20);
         textattr(0x47);
         delline();
         window(1, 1, 80, 25);
     }},
    {"whole width, from the window's fourth line", false,
     [] {
         window(1, 5, 80, 20);
         gotoxy(1, 4);
         textattr(0x52);
         insline();
         window(1, 1, 80, 25);
     }},
    {"several scrolls with writes between", true,
     [] {
         window(5, 2, 40, 15);
         delline();
         write_at(1, 3, 0x1e, "written over the moved lines");
         window(20, 6, 70, 24);
         gotoxy(1, 2);
         insline();
         insline();
         window(1, 1, 80, 25);
         delline();
         write_at(60, 25, 0x4f, "bottom");
     }},
    {"a character where the cursor stood, after a scroll", true,
     [] {
         const int col = console_screen().cursor_col + 1, row = console_screen().cursor_row + 1;
         window(32, 11, 48, 22);
         delline();
         window(1, 1, 80, 25);
         write_at(col, row, 0x1f, "*");
     }},
    {"more scrolls than hints", true,
     [] {
         window(32, 11, 48, 22);
         for (int i = 0; i <= max_scroll_hints; ++i) delline();
         window(1, 1, 80, 25);
     }},
};

std::string faults_after_changes(const paint_caps& caps, bool margins_confirmed, const change& ch, int rows, int cols,
                                 bool& scrolled) {
    headless_console con;
    std::setlocale(LC_CTYPE, "C.UTF-8");
    screen_painter painter(caps, colour_mode::sixteen, true);
    painter.use_margins(margins_confirmed);
    emulator term(rows, cols);
    draw_busy_rows();
    gotoxy(7, 9);
    std::string out;
    painter.paint(console_screen(), rows, cols, out);
    term.feed(out);
    console_screen().clear_scroll_hints();
    scrolled = false;
    // Twice: the second paint starts from what the first left behind.
    for (int round = 0; round < 2; ++round) {
        ch.apply();
        gotoxy(3 + round * 40, 24 - round);
        out.clear();
        painter.paint(console_screen(), rows, cols, out);
        term.feed(out);
        console_screen().clear_scroll_hints();
        scrolled = scrolled || out.find("\x1b[r") != std::string::npos;  // a region was set and reset
        if (std::string d = term.differences(console_screen()); !d.empty())
            return "round " + std::to_string(round + 1) + ":\n" + d;
    }
    return "";
}

}  // namespace

TEST(ScrollPaint, EveryCellRightAfterScrollsWhateverTheTerminalOffers) {
    paint_caps no_margins = xterm_scrolling_caps();
    no_margins.lr_margins.clear();
    paint_caps no_mgc = xterm_scrolling_caps();
    no_mgc.clear_margins.clear();
    paint_caps scroll_strings = xterm_scrolling_caps();
    scroll_strings.insert_line.clear();
    scroll_strings.delete_line.clear();
    paint_caps no_region = xterm_scrolling_caps();
    no_region.scroll_region.clear();
    const struct {
        const char* what;
        paint_caps caps;
        bool margins, region;
        bool confirmed = true;  // the terminal said it has margins
    } terminals[] = {
        {"xterm", xterm_scrolling_caps(), true, true},
        {"xterm's description, margins not confirmed", xterm_scrolling_caps(), false, true, false},
        {"no margins", no_margins, false, true},
        {"margins cleared by hand", no_mgc, true, true},
        {"scroll strings for lines", scroll_strings, true, true},
        {"no scroll region", no_region, false, false},
    };
    for (const auto& t : terminals)
        for (const change& ch : changes)
            for (const auto& [rows, cols] : {std::pair{25, 80}, std::pair{30, 100}}) {
                bool scrolled = false;
                const std::string faults = faults_after_changes(t.caps, t.confirmed, ch, rows, cols, scrolled);
                const std::string where =
                    std::string(t.what) + ", " + ch.what + ", " + std::to_string(cols) + "x" + std::to_string(rows);
                EXPECT_EQ(faults, "") << where;
                const bool overflow = std::string(ch.what) == "more scrolls than hints";
                const bool can = t.region && (t.margins || (!ch.narrow && cols == screen_cols));
                EXPECT_EQ(scrolled, can && !overflow) << where;
            }
}

namespace {

using cells = std::vector<std::pair<int, int>>;

// The list's cells, columns 32-48 of rows 11-22 in the narrow box, as the
// selector draws them with names[top..] and names[selected] highlighted.
cells expected_list(const std::vector<std::string>& names, size_t top, size_t selected, const selector_box& b) {
    cells out;
    for (size_t k = 0; k < 12; ++k) {
        std::string line = " " + names[top + k].substr(0, size_t(b.name_cells));
        line.resize(size_t(b.name_cells) + 1, ' ');
        const int attr = top + k == selected ? 7 : 48;
        for (char c : line) out.emplace_back(static_cast<unsigned char>(c), attr);
        out.emplace_back(' ', 48);
    }
    return out;
}

// How the terminal takes the program's question about its margins.
struct margin_answer {
    const char* name;
    bool emulator_answers;  // libvterm's own answer: the mode is there, reset
    std::string typed;      // else a report of the test's own, as the terminal's input
    bool margins;           // the program may use them
};

std::ostream& operator<<(std::ostream& os, const margin_answer& a) { return os << a.name; }

const margin_answer margin_answers[] = {
    {"answered_reset", true, "", true},
    {"never_answered", false, "", false},
    {"answered_permanently_set", false, "\x1b[?69;3$y", true},
    {"answered_not_recognised", false, "\x1b[?69;0$y", false},
    {"answered_permanently_reset", false, "\x1b[?69;4$y", false},
    {"answered_for_the_ansi_mode", false, "\x1b[69;1$y", false},
};

// The names listed: ones the narrow box shows, or ones so long that the box
// spans columns 23 to 80.
enum class name_widths { narrow, wide };

std::ostream& operator<<(std::ostream& os, name_widths w) { return os << (w == name_widths::wide ? "wide" : "narrow"); }

class SelectorScrollE2E : public ::testing::TestWithParam<std::tuple<margin_answer, name_widths>> {};

// Margin mode turned on, or margins set: "Esc [ n ; n s".
bool sends_margins(const std::string& output) {
    if (output.find("\x1b[?69h") != std::string::npos) return true;
    for (size_t p = output.find("\x1b["); p != std::string::npos; p = output.find("\x1b[", p + 1)) {
        size_t i = p + 2, digits = 0, semicolons = 0;
        for (; i < output.size() && (std::isdigit(static_cast<unsigned char>(output[i])) || output[i] == ';'); ++i)
            output[i] == ';' ? ++semicolons : ++digits;
        if (i < output.size() && output[i] == 's' && semicolons == 1 && digits >= 2) return true;
    }
    return false;
}

}  // namespace

// The list scrolled down past its bottom and back up: every cell of the list,
// the box around it and the main screen behind it right at each step, with
// the terminal's margins or without them, in the narrow box and the wide.
TEST_P(SelectorScrollE2E, ListScrollsDownPastTheBottomAndBackUp) {
    const margin_answer& answer = std::get<0>(GetParam());
    const bool wide = std::get<1>(GetParam()) == name_widths::wide;
    pitcard_session s;
    ASSERT_TRUE(s.ready());
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        // Names of different lengths sharing few letters in place, one
        // longer than the line shows.
        std::string name;
        for (int k = 0; k < 3 + i % 6; ++k) name += char('A' + (i * 7 + k * 5 + i * k) % 26);
        name += std::to_string(i) + (i == 17 && !wide ? "LONGER_THAN_SHOWN" : "");
        if (wide) name += "_GP2MON1_23_456_A_LONG_RECORDING" + std::string(size_t(i % 5), '_');
        name += ".HLA";
        names.push_back(name);
        ASSERT_TRUE(write_file(s.dir().file(name), "x"));
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return compare_names(a.c_str(), b.c_str()) < 0; });
    size_t longest = 0;
    for (const std::string& n : names) longest = std::max(longest, n.size());
    const selector_box b = selector_box_for(longest);
    if (wide) {
        ASSERT_EQ(b.left, 23);
        ASSERT_EQ(b.right, 80);
    }
    const int list_left = b.list_col(), list_right = b.list_right(), bar = b.bar_col();

    pty_options options;
    options.answer_queries = answer.emulator_answers;
    // Names of terminals that lack margins, and of multiplexers: only the
    // answer counts.
    options.env = {"VTE_VERSION=7600", "KONSOLE_VERSION=230800", "TMUX=default,1,0", "STY=1.pts-0"};
    pty_terminal& t = s.start({}, options);
    ASSERT_TRUE(t.started()) << t.error();
    ASSERT_TRUE(wait_settled(t, [&] { return main_screen_painted(t) && t.cursor_row() == 4; })) << t.dump();
    const cells main_screen = t.block(1, 1, 80, 25);
    if (!answer.typed.empty()) {
        t.send(answer.typed);
        ASSERT_TRUE(t.wait_idle());
        EXPECT_EQ(t.block(1, 1, 80, 25), main_screen) << "the report was taken for keys\n" << t.dump();
        EXPECT_EQ(t.cursor_col(), 25);
    }
    t.send(key_bytes::f2);
    const cells opened = expected_list(names, 0, 0, b);
    ASSERT_TRUE(wait_settled(t, [&] { return t.block(list_left, 11, list_right, 22) == opened; })) << t.dump();
    const cells box_open = t.block(1, 1, 80, 25);

    // Outside the list and the scroll bar's track, nothing changes: the box
    // (columns 29-51, rows 8-24, when narrow) as it opened, the main screen
    // around it.
    auto rest_unchanged = [&](std::string& fault) {
        const cells now = t.block(1, 1, 80, 25);
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                const bool list = col >= list_left && col <= list_right && row >= 11 && row <= 22;
                const bool track = col == bar && row >= 12 && row <= 21;
                if (list || track) continue;
                const bool in_box = col >= b.left && col <= b.right && row >= 8 && row <= 24;
                const size_t i = size_t(row - 1) * 80 + size_t(col - 1);
                if (now[i] != (in_box ? box_open : main_screen)[i]) {
                    fault = "cell " + std::to_string(col) + "," + std::to_string(row) + " changed";
                    return false;
                }
            }
        int thumbs = 0;
        for (int row = 12; row <= 21; ++row) thumbs += t.cp437(bar, row) == 219;
        if (thumbs != 1) fault = std::to_string(thumbs) + " thumbs on the track";
        return thumbs == 1;
    };

    size_t top = 0, selected = 0;
    auto step = [&](std::string_view key, int direction) {
        t.send(key);
        selected += size_t(direction);
        if (selected > top + 11) ++top;
        if (selected < top) --top;
        const cells want = expected_list(names, top, selected, b);
        if (!wait_settled(t, [&] { return t.block(list_left, 11, list_right, 22) == want; }))
            return ::testing::AssertionFailure();
        std::string fault;
        if (!rest_unchanged(fault)) return ::testing::AssertionFailure() << fault;
        return ::testing::AssertionSuccess();
    };
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(step(key_bytes::down, +1)) << "Down " << i + 1 << "\n" << t.dump();
    EXPECT_EQ(top, 5u);
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(step(key_bytes::up, -1)) << "Up " << i + 1 << "\n" << t.dump();
    EXPECT_EQ(top, 0u);

    // Asked once; margins sent only on the terminal's word. With them the
    // terminal scrolled the list itself, inside them.
    size_t asked = 0;
    for (size_t p = t.output().find("\x1b[?69$p"); p != std::string::npos; p = t.output().find("\x1b[?69$p", p + 1))
        ++asked;
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(sends_margins(t.output()), answer.margins);
    if (answer.margins) {
        // The margins are the list's own columns, wherever the box stands.
        const std::string margins =
            "\x1b[?69h\x1b[" + std::to_string(list_left) + ";" + std::to_string(list_right) + "s";
        EXPECT_NE(t.output().find(margins), std::string::npos) << (wide ? "wide box" : "narrow box");
    }

    t.send(key_bytes::esc);
    ASSERT_TRUE(wait_settled(t, [&] { return t.cursor_visible() && t.cursor_row() == 4; })) << t.dump();
    EXPECT_EQ(t.block(1, 1, 80, 25), main_screen) << t.dump();  // all of it back behind the box
    // The run ends as ever, whether an answer came or not.
    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    ASSERT_TRUE(finish_run(t)) << t.dump();
}

INSTANTIATE_TEST_SUITE_P(margin_answers, SelectorScrollE2E,
                         ::testing::Combine(::testing::ValuesIn(margin_answers),
                                            ::testing::Values(name_widths::narrow, name_widths::wide)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == name_widths::wide ? "_wide" : "");
                         });
