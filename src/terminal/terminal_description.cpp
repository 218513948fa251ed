// What the program sends from the terminal's description: the sequences
// of its start and end, built from the strings the reader found.
#include "terminal/terminal_description.h"

#include "terminal/terminfo_params.h"

colour_mode colours_of(const terminal_description& d) {
    if (d.paint.set_fg.empty() || d.paint.set_bg.empty()) return colour_mode::none;
    if (d.colours >= 16) return colour_mode::sixteen;
    if (d.colours >= 8) return colour_mode::eight;
    return colour_mode::none;
}

std::string cursor_style_reset(const terminal_description& d) {
    if (d.paint.cursor_style.empty()) return "";
    if (!d.cursor_style_reset.empty()) return d.cursor_style_reset;
    std::string out;
    append_params(out, d.paint.cursor_style, 0);
    return out;
}

std::string hand_back_sequence(const terminal_description& d, const std::string& scroll_reset) {
    std::string out = scroll_reset;
    out += d.keypad_off;
    out += d.paint.sgr0;
    out += d.colours_reset;
    out += d.paint.cursor_show;
    out += cursor_style_reset(d);
    out += d.screen_leave.empty() ? d.paint.clear : d.screen_leave;
    return out;
}

std::string closing_sequence_before(const terminal_description& d) {
    return cursor_style_reset(d) + d.paint.sgr0 + d.paint.cursor_show + d.keypad_off;
}

std::string closing_sequence_after(const terminal_description& d) {
    std::string out = d.paint.sgr0;
    if (colours_of(d) != colour_mode::none) {
        append_params(out, d.paint.set_fg, 7);  // white
        append_params(out, d.paint.set_bg, 0);  // black
    }
    out += d.paint.clear;
    out += d.paint.sgr0;
    return out;
}
