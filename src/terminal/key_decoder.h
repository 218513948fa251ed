// Turns the bytes a terminal sends for the keyboard into the program's key
// codes (keys.h). Pure: bytes go in, codes come out, and the caller tells it
// when the wait for the rest of an escape sequence is over, so the whole
// thing runs without a terminal.
#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A terminal's report on one of its modes (DECRPM), its answer to the
// program's question about it. It comes in among the keys.
struct mode_report {
    int mode = 0;
    // 0 not recognised, 1 set, 2 reset, 3 permanently set, 4 permanently reset.
    int value = 0;
    bool dec_private = false;  // a DEC private mode ("Esc [ ? ..."), not an ANSI one
    bool operator==(const mode_report&) const = default;
};

class key_decoder {
public:
    // utf8: the terminal sends UTF-8 (a character is its code page 437 code,
    // or its unicode_key where code page 437 has no form for it); otherwise
    // every byte is a character as it stands.
    explicit key_decoder(bool utf8 = true) : utf8_(utf8) {}

    // A key string from the terminal's own description; it is matched
    // before the built-in xterm, VT220, rxvt and Linux console forms.
    // Strings that do not start with Esc are ignored.
    void add_sequence(std::string_view bytes, int key);

    void feed(std::string_view bytes);

    // The next complete key, or -1 when none is ready.
    int next();

    // The next mode report the terminal sent; false when there is none.
    // Reports are never keys; the oldest are dropped past a few unread.
    bool next_report(mode_report& out);

    // True while bytes are held that may be the start of a longer sequence
    // (a lone Esc, half a sequence, half a UTF-8 character). The caller
    // waits a short while for more, then calls timed_out().
    bool waiting() const { return !held_.empty() || skipping_; }

    // Nothing more came in time: a lone Esc is the Esc key, Esc O is Alt-O,
    // anything else held is dropped.
    void timed_out();

private:
    struct result {
        size_t used;             // 0: incomplete, wait for more
        int key;                 // -1: swallowed
        bool skip_rest = false;  // cut off too long: drop the rest of it too
        bool is_report = false;  // a mode report, in report
        mode_report report{};
    };
    result decode_one(std::string_view s, bool final) const;
    result decode_escape(std::string_view s, bool final) const;
    result decode_utf8(std::string_view s, bool final) const;
    void run(bool final);

    bool utf8_;
    std::vector<std::pair<std::string, int>> sequences_;
    std::string held_;
    bool skipping_ = false;  // inside an overlong sequence, up to its final byte
    std::deque<int> ready_;
    std::deque<mode_report> reports_;
};

// The key code for a key with a modifier, as an enhanced PC keyboard
// reported it: Shift leaves the grey keys alone and moves the function keys
// to their shifted codes, Ctrl and Alt have codes of their own; Alt wins
// over Ctrl, Ctrl over Shift. mod is the xterm modifier parameter (1 none,
// 2 Shift, 3 Alt, 5 Ctrl, ...). A key without such a code comes back as it is.
int modified_key(int key, int mod);
