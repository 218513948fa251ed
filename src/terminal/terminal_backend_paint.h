// The bytes that bring a terminal from what it shows to what the program
// drew: only the cells that changed, colours set only when they change (in
// one sequence where the terminal's strings are ECMA-48 SGR ones), the
// cursor moved only when it is not already where it must be, a long run of
// blanks in one colour erased rather than written. The screen
// library's own update resets the colours after every refresh, which would
// cost some thirty bytes for each typed character; this costs one.
#pragma once
#include <string>

#include "console/screen_model.h"
#include "terminal/terminal_render.h"

// The terminal's strings (terminfo), raw; the parameterised ones are
// expanded as terminfo has it (terminfo_params). An empty string: not there.
struct paint_caps {
    std::string clear;  // clear, cursor home
    std::string sgr0;   // attributes and colours off
    std::string bold;
    std::string reverse;
    std::string cursor_hide;     // civis
    std::string cursor_show;     // cnorm
    std::string cursor_address;  // cup
    std::string cursor_left;     // cub1
    std::string set_fg;          // setaf
    std::string set_bg;          // setab
    std::string cursor_style;    // Ss (DECSCUSR)
    // Blanks in one colour, where bce holds (see erase_in_colour).
    std::string erase_chars;     // ech: n cells from the cursor, which stays
    std::string clear_line_end;  // el: to the end of the line, the cursor staying
    // Scrolling a rectangle in place (see scroll_hint).
    std::string scroll_region;  // csr; homes the cursor on most terminals
    std::string lr_margins;     // smglr; on xterm it also turns margin mode on (see use_margins)
    std::string clear_margins;  // mgc
    std::string insert_line;    // il1
    std::string delete_line;    // dl1
    std::string scroll_up_n;    // indn
    std::string scroll_down_n;  // rin
    // Writing the bottom right cell where that would scroll (see
    // last_cell_scrolls): written one cell to the left, then pushed into
    // place by a character inserted before it.
    std::string insert_char;         // ich1
    std::string insert_chars;        // ich: n blanks in at the cursor
    std::string insert_mode_on;      // smir
    std::string insert_mode_off;     // rmir
    bool erase_in_colour = true;     // bce: clearing fills with the current background
    bool last_cell_scrolls = false;  // auto margins without the VT100 wrap glitch (see insert_char)
};

class screen_painter {
public:
    // utf8: the locale speaks UTF-8, so glyphs go as themselves; otherwise
    // (or for a glyph one_cell says the locale cannot show one cell wide)
    // as plain ASCII. Without one_cell every glyph takes one cell.
    screen_painter(const paint_caps& caps, colour_mode mode, bool utf8, bool (*one_cell)(char32_t) = nullptr);

    // Appends the bytes that show the model at the top left of a terminal
    // of rows x cols; the rest of the terminal is black. On exactly 24 rows
    // the screen shows without its row 2 (fitted_screen); smaller than
    // 80x24, the notice shows instead. The model's scroll hints are
    // replayed first where the terminal can scroll that rectangle; the
    // cells changed otherwise are sent after.
    void paint(const screen_model& m, int rows, int cols, std::string& out);
    // Appends a short notice for a terminal smaller than 80x24.
    void paint_notice(int rows, int cols, std::string& out);
    // The terminal's content, colours and cursor are no longer known (after
    // a resize or a suspension): the next paint starts from a cleared screen.
    void forget();

    // Many terminals take xterm's name without honouring its margins, so
    // the painter uses lr_margins only once told the terminal does (it
    // said so when asked). Until then a rectangle narrower than the
    // terminal is sent cell by cell; whole rows still scroll.
    void use_margins(bool usable) { margins_usable_ = usable; }
    bool margins_in_use() const { return margins_usable_ && !caps_.lr_margins.empty(); }

    // Bytes that leave any scroll region and margins the painter may have
    // set, without knowing the terminal's size; empty when the terminal
    // offers no such form. For restoring the terminal from a signal handler.
    std::string scroll_reset() const;

private:
    bool vt100_region() const;
    bool can_scroll(const screen_model& m, int shown, int cols) const;
    void replay_scroll(const scroll_hint& h, int rows, int cols, std::string& out);
    void set_look(const cell_look& look, std::string& out);
    int erase_run(const screen_model& m, int r, int c, int cols, std::string& out);
    void move_to(int row, int col, std::string& out);
    void paint_corner(const screen_model& m, int r, std::string& out);
    void clear_screen(int rows, int cols, std::string& out);
    bool looks_same(const cell& a, const cell& b) const;

    paint_caps caps_;
    colour_mode mode_;
    bool margins_usable_ = false;
    std::string glyph_[256];

    cell shown_[screen_rows][screen_cols];
    // Cells whose content the terminal chose (a line a scroll brought in):
    // sent again whatever the model holds.
    bool unknown_[screen_rows][screen_cols] = {};
    bool shown_valid_ = false;
    int shown_rows_ = screen_rows;  // of the screen, as the terminal last showed them
    bool notice_up_ = false;
    cell_look look_{};  // the terminal's current attributes
    bool look_known_ = false;
    int row_ = -1, col_ = -1;  // the terminal's cursor; -1 unknown
    int visible_ = -1;         // cursor shown (1), hidden (0), unknown (-1)
    int style_ = -1;           // DECSCUSR value last sent
};
