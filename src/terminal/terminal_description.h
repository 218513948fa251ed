// What the program knows of its terminal: the strings and flags of its
// description (terminfo) that the backend uses, raw, and the strings its
// keys send, and the sequences made of them (terminal_description.cpp). A
// plain struct, so a test writes one by hand; only the reader
// (terminal/posix/terminfo_reader.h, beside the terminal it reads) knows
// where it came from.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "terminal/terminal_backend_paint.h"
#include "terminal/terminal_render.h"

struct terminal_description {
    paint_caps paint;                // what the painter draws with
    int colours = 0;                 // colors; 0 or less: none said
    std::string colours_reset;       // op: the terminal's own colours again
    std::string keypad_on;           // smkx: the keys send the strings below
    std::string keypad_off;          // rmkx
    std::string screen_enter;        // smcup: the alternate screen
    std::string screen_leave;        // rmcup: the shell's screen back
    std::string cursor_style_reset;  // Se: the terminal's own cursor shape
    // The key strings with the program's key codes (keys.h).
    std::vector<std::pair<std::string, int>> keys;
};

// What the description offers for colours.
colour_mode colours_of(const terminal_description& d);

// The bytes that put the terminal's own cursor shape back; empty when the
// program never shapes it. Where the description can shape the cursor but
// names no reset, shape 0 (DECSCUSR's "the terminal's default").
std::string cursor_style_reset(const terminal_description& d);

// The bytes that hand the screen back from wherever the program is, the
// middle of a paint included: scroll region and margins (scroll_reset, as
// the painter gives it), keypad, attributes, colours, cursor, then the
// shell's screen (or, without an alternate screen, a cleared one).
std::string hand_back_sequence(const terminal_description& d, const std::string& scroll_reset);

// The bytes of a normal end, around the screen library's own end (endwin):
// before it, cursor shape, attributes, cursor and keypad as found; after
// it, on the shell's screen, white on black cleared for the closing lines.
std::string closing_sequence_before(const terminal_description& d);
std::string closing_sequence_after(const terminal_description& d);
