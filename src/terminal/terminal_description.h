// What the program knows of its terminal: the strings and flags of its
// description (terminfo) that the backend uses, raw, and the strings its
// keys send, and the sequences made of them (terminal_description.cpp). A
// plain struct, so a test writes one by hand. It is built from a
// terminal's capabilities by their terminfo names, wherever they come
// from: the system's terminfo (terminal/posix/terminfo_reader.h, beside the
// terminal it reads) or a description the program carries
// (terminal_builtin_descriptions.h).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "terminal/terminal_backend_paint.h"
#include "terminal/terminal_render.h"

struct terminal_description {
    paint_caps paint;                // what the painter draws with
    int colours = 0;                 // colors; 0 or less: none said
    int rows = 24, cols = 80;        // lines, cols: the size where the system tells none
    std::string colours_reset;       // op: the terminal's own colours again
    std::string keypad_on;           // smkx: the keys send the strings below
    std::string keypad_off;          // rmkx
    std::string screen_enter;        // smcup: the alternate screen
    std::string screen_leave;        // rmcup: the shell's screen back
    std::string cursor_style_reset;  // Se: the terminal's own cursor shape
    std::string meta_on;             // smm: keys with Alt (Meta) as the terminal sends them
    std::string auto_margins_on;     // smam
    // The key strings with the program's key codes (keys.h).
    std::vector<std::pair<std::string, int>> keys;
};

// A terminal's capabilities by their terminfo names ("cup", "bce",
// "colors"): what a description is built from.
class capability_source {
public:
    virtual ~capability_source() = default;
    // The string as the description has it (padding such as "$<5>"
    // included), or null when it has none.
    virtual const char* string(const char* name) const = 0;
    virtual bool flag(const char* name) const = 0;
    // The number, or -1 when there is none.
    virtual int number(const char* name) const = 0;
};

// The description of the terminal whose capabilities these are, as raw
// bytes: padding is left out (it is for terminals of a slower age, and
// only a terminal library's output routine would honour it), absent
// strings are empty.
terminal_description describe_terminal(const capability_source& caps);

// What the description offers for colours.
colour_mode colours_of(const terminal_description& d);

// The bytes that put the terminal's own cursor shape back; empty when the
// program never shapes it. Where the description can shape the cursor but
// names no reset, shape 0 (DECSCUSR's "the terminal's default").
std::string cursor_style_reset(const terminal_description& d);

// The bytes that hand the screen back from wherever the program is, the
// middle of a paint included: scroll region and margins (scroll_reset, as
// the painter gives it), insert mode, keypad, attributes, colours, cursor, then the
// shell's screen (or, without an alternate screen, a cleared one).
std::string hand_back_sequence(const terminal_description& d, const std::string& scroll_reset);

// The bytes that take the screen at the start: the alternate screen, no
// scroll region (scroll_reset, as the painter gives it), attributes off,
// no insert mode, automatic margins as usual, Alt keys and the keypad in
// the modes the key strings are for. The painter clears and draws after.
std::string opening_sequence(const terminal_description& d, const std::string& scroll_reset);

// The bytes of a normal end, around the terminal's modes being given back:
// before, cursor shape, attributes, cursor and keypad as found, and the
// shell's screen; after, on that screen, white on black cleared for the
// closing lines.
std::string closing_sequence_before(const terminal_description& d);
std::string closing_sequence_after(const terminal_description& d);
