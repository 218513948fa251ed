// A terminal's description built from its capabilities, and what the
// program sends from it: the sequences of its start and end.
#include "terminal/terminal_description.h"

#include <cstring>

#include "console/keys.h"
#include "terminal/terminfo_params.h"

namespace {

// A capability string as raw bytes: padding ("$<5>", "$<2*/>") left out.
std::string without_padding(const char* s) {
    std::string out;
    if (!s) return out;
    for (const char* p = s; *p; ++p) {
        // A '$' is dropped only when a complete "$<...>" follows. "a$<5>b" gives "ab", while
        // "a$<5" with no closing '>' keeps all its characters.
        if (p[0] == '$' && p[1] == '<') {
            // The end of the string needs its own test in this scan, because strchr also finds the
            // terminating NUL and would let q run past it.
            const char* q = p + 2;
            while (*q && std::strchr("0123456789.*/", *q)) ++q;
            if (*q == '>') {
                // p stops on the '>' itself, and the loop's own step moves past it.
                p = q;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

}  // namespace

terminal_description describe_terminal(const capability_source& caps) {
    // Only padding goes: % parameters stay in for append_params to fill in later. An absent string
    // becomes empty, so the sequences below can append it without a check.
    auto str = [&](const char* name) { return without_padding(caps.string(name)); };
    terminal_description d;
    paint_caps& c = d.paint;
    c.clear = str("clear");
    c.sgr0 = str("sgr0");
    c.bold = str("bold");
    c.reverse = str("rev");
    c.cursor_hide = str("civis");
    c.cursor_show = str("cnorm");
    c.cursor_address = str("cup");
    c.cursor_left = str("cub1");
    c.set_fg = str("setaf");
    c.set_bg = str("setab");
    c.cursor_style = str("Ss");
    c.erase_chars = str("ech");
    c.clear_line_end = str("el");
    c.scroll_region = str("csr");
    c.lr_margins = str("smglr");  // used once the terminal confirms them
    c.clear_margins = str("mgc");
    c.insert_line = str("il1");
    c.delete_line = str("dl1");
    c.scroll_up_n = str("indn");
    c.scroll_down_n = str("rin");
    c.insert_char = str("ich1");
    c.insert_chars = str("ich");
    c.insert_mode_on = str("smir");
    c.insert_mode_off = str("rmir");
    c.erase_in_colour = caps.flag("bce");
    // With am but no xenl, the cursor wraps as soon as the last column is written, so filling the
    // bottom right cell scrolls the screen.
    c.last_cell_scrolls = caps.flag("am") && !caps.flag("xenl");

    d.colours = caps.number("colors");
    // A missing size comes as -1, and then the struct's default of 24 rows stays; cols keeps its
    // 80 likewise.
    if (const int rows = caps.number("lines"); rows > 0) d.rows = rows;
    if (const int cols = caps.number("cols"); cols > 0) d.cols = cols;
    d.colours_reset = str("op");
    d.keypad_on = str("smkx");
    d.keypad_off = str("rmkx");
    d.screen_enter = str("smcup");
    d.screen_leave = str("rmcup");
    d.cursor_style_reset = str("Se");
    d.meta_on = str("smm");
    d.auto_margins_on = str("smam");

    static const struct {
        const char* name;
        int key;
    } key_caps[] = {
        {"kf1", key_f1},      {"kf2", key_f2},     {"kf3", key_f3},         {"kf4", key_f4},     {"kf5", key_f5},
        {"kf6", key_f6},      {"kf7", key_f7},     {"kf8", key_f8},         {"kf9", key_f9},     {"kf10", key_f10},
        {"kf11", key_f11},    {"kf12", key_f12},   {"kcuu1", key_up},       {"kcud1", key_down}, {"kcub1", key_left},
        {"kcuf1", key_right}, {"khome", key_home}, {"kend", key_end},       {"kich1", key_ins},  {"kdch1", key_del},
        {"kpp", key_pgup},    {"knp", key_pgdn},   {"kcbt", key_shift_tab},
    };
    // Key strings are taken as the source gives them, not through str, so padding in one would
    // stay. Absent and empty ones get no entry.
    for (const auto& k : key_caps)
        if (const char* s = caps.string(k.name); s && *s) d.keys.emplace_back(s, k.key);
    return d;
}

colour_mode colours_of(const terminal_description& d) {
    // A colour count alone is not enough: both setting strings must exist, or painting falls back
    // to bold and reverse.
    if (d.paint.set_fg.empty() || d.paint.set_bg.empty()) return colour_mode::none;
    // Larger counts land here too: 256 gives sixteen. A count of -1 or 0 passes both tests and
    // ends as none.
    if (d.colours >= 16) return colour_mode::sixteen;
    if (d.colours >= 8) return colour_mode::eight;
    return colour_mode::none;
}

std::string cursor_style_reset(const terminal_description& d) {
    if (d.paint.cursor_style.empty()) return "";
    if (!d.cursor_style_reset.empty()) return d.cursor_style_reset;
    std::string out;
    // With a cursor_style of "\033[%p1%d q" this gives "\033[0 q".
    append_params(out, d.paint.cursor_style, 0);
    return out;
}

std::string hand_back_sequence(const terminal_description& d, const std::string& scroll_reset) {
    std::string out = scroll_reset;
    out += d.paint.insert_mode_off;  // a paint of the last cell may be cut short in insert mode
    out += d.keypad_off;
    out += d.paint.sgr0;
    out += d.colours_reset;
    out += d.paint.cursor_show;
    out += cursor_style_reset(d);
    // Leaving comes last, after the modes are reset. Without an alternate screen the clear runs
    // after sgr0 and the colour reset, so it does not erase in the program's colours.
    out += d.screen_leave.empty() ? d.paint.clear : d.screen_leave;
    return out;
}

std::string opening_sequence(const terminal_description& d, const std::string& scroll_reset) {
    // Entering comes first, so that the resets after it act on the screen the program will use.
    return d.screen_enter + scroll_reset + d.paint.sgr0 + d.paint.insert_mode_off + d.auto_margins_on + d.meta_on +
           d.keypad_on;
}

std::string closing_sequence_before(const terminal_description& d) {
    return cursor_style_reset(d) + d.paint.sgr0 + d.paint.cursor_show + d.keypad_off + d.screen_leave;
}

std::string closing_sequence_after(const terminal_description& d) {
    std::string out = d.paint.sgr0;
    if (colours_of(d) != colour_mode::none) {
        append_params(out, d.paint.set_fg, 7);  // white
        append_params(out, d.paint.set_bg, 0);  // black
    }
    // The clear stands between the colours and the second sgr0: a terminal that erases in the
    // current background fills with black only while that is set.
    out += d.paint.clear;
    out += d.paint.sgr0;
    return out;
}
