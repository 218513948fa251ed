// The terminal description read from terminfo, through the screen library
// that has set the terminal up.
#include "terminal/posix/terminfo_reader.h"

#include <curses.h>

#include <cstring>

#include "console/keys.h"

namespace {

// A terminfo string, or null when the terminal has none.
const char* capability(const char* name) {
    char* s = tigetstr(name);
    return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

// A terminfo string as raw bytes: padding ("$<5>") is for tputs only.
std::string raw_capability(const char* name) {
    std::string out;
    const char* s = capability(name);
    if (!s) return out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* q = p + 2;
            while (*q && (std::strchr("0123456789.*/", *q))) ++q;
            if (*q == '>') {
                p = q;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

bool flag_capability(const char* name) { return tigetflag(name) > 0; }

}  // namespace

terminal_description read_terminal_description() {
    terminal_description d;
    paint_caps& c = d.paint;
    c.clear = raw_capability("clear");
    c.sgr0 = raw_capability("sgr0");
    c.bold = raw_capability("bold");
    c.reverse = raw_capability("rev");
    c.cursor_hide = raw_capability("civis");
    c.cursor_show = raw_capability("cnorm");
    c.cursor_address = raw_capability("cup");
    c.cursor_left = raw_capability("cub1");
    c.set_fg = raw_capability("setaf");
    c.set_bg = raw_capability("setab");
    c.cursor_style = raw_capability("Ss");
    c.erase_chars = raw_capability("ech");
    c.clear_line_end = raw_capability("el");
    c.scroll_region = raw_capability("csr");
    c.lr_margins = raw_capability("smglr");  // used once the terminal confirms them
    c.clear_margins = raw_capability("mgc");
    c.insert_line = raw_capability("il1");
    c.delete_line = raw_capability("dl1");
    c.scroll_up_n = raw_capability("indn");
    c.scroll_down_n = raw_capability("rin");
    c.erase_in_colour = flag_capability("bce");
    c.last_cell_scrolls = flag_capability("am") && !flag_capability("xenl");

    d.colours = tigetnum("colors");
    d.colours_reset = raw_capability("op");
    d.keypad_on = raw_capability("smkx");
    d.keypad_off = raw_capability("rmkx");
    d.screen_enter = raw_capability("smcup");
    d.screen_leave = raw_capability("rmcup");
    d.cursor_style_reset = raw_capability("Se");

    static const struct {
        const char* name;
        int key;
    } key_caps[] = {
        {"kf1", key_f1},      {"kf2", key_f2},     {"kf3", key_f3},     {"kf4", key_f4},     {"kf5", key_f5},
        {"kf6", key_f6},      {"kf7", key_f7},     {"kf8", key_f8},     {"kf9", key_f9},     {"kf10", key_f10},
        {"kf11", key_f11},    {"kf12", key_f12},   {"kcuu1", key_up},   {"kcud1", key_down}, {"kcub1", key_left},
        {"kcuf1", key_right}, {"khome", key_home}, {"kend", key_end},   {"kich1", key_ins},  {"kdch1", key_del},
        {"kpp", key_pgup},    {"knp", key_pgdn},   {"kcbt", key_shift_tab},
    };
    for (const auto& k : key_caps)
        if (const char* s = capability(k.name)) d.keys.emplace_back(s, k.key);
    return d;
}
