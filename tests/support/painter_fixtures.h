// What the painter tests of both test programs draw with: xterm's strings
// as its terminal description gives them, and a screen busy enough that a
// line moved too far, too little or too wide shows.
#pragma once
#include "console/conio.h"
#include "terminal/terminal_backend_paint.h"

inline paint_caps xterm_caps(bool with_style = true) {
    paint_caps c;
    c.clear = "\x1b[H\x1b[2J";
    c.sgr0 = "\x1b[m";
    c.bold = "\x1b[1m";
    c.reverse = "\x1b[7m";
    c.cursor_hide = "\x1b[?25l";
    c.cursor_show = "\x1b[?25h";
    c.cursor_address = "\x1b[%i%p1%d;%p2%dH";
    c.cursor_left =
        std::string(1, '\b');  // built, not assigned: GCC 12 warns falsely (-Wrestrict) on a one-byte literal
    c.set_fg = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    c.set_bg = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    if (with_style) c.cursor_style = "\x1b[%p1%d q";
    c.erase_in_colour = true;
    c.last_cell_scrolls = false;
    return c;
}

// xterm's strings for scrolling a rectangle in place, besides the above.
inline paint_caps xterm_scrolling_caps() {
    paint_caps c = xterm_caps(false);
    c.scroll_region = "\x1b[%i%p1%d;%p2%dr";
    c.lr_margins = "\x1b[?69h\x1b[%i%p1%d;%p2%ds";
    c.clear_margins = "\x1b[?69l";
    c.insert_line = "\x1b[L";
    c.delete_line = "\x1b[M";
    c.scroll_up_n = "\x1b[%p1%dS";
    c.scroll_down_n = "\x1b[%p1%dT";
    return c;
}

// Every cell of a row different from its neighbours and from the rows
// around it.
inline void draw_busy_rows() {
    for (int r = 1; r <= screen_rows; ++r) {
        gotoxy(1, r);
        for (int c = 1; c <= screen_cols; ++c) {
            textattr(0x10 * (r % 7) + (c % 15) + 1);
            putch('!' + (r * 7 + c) % 90);
        }
    }
}

// What the selector does for a Down on its bottom line: the lines above
// move up inside the list, the new name goes on the bottom line.
inline void scroll_list_up() {
    window(32, 11, 48, 21);
    textattr(0x30);
    delline();
    window(1, 1, screen_cols, screen_rows);
    gotoxy(32, 22);
    textattr(0x07);
    cprintf(" %-15.15s ", "NEWNAME.HLA");
}
