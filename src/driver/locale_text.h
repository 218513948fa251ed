// Text between the program and the user: names arrive from the command line
// as UTF-8 (as names on disk are), and the lines after a run leave in the
// encoding of the user's locale.
#pragma once
#include <cstddef>
#include <string>

// One UTF-8 sequence of text at i: its code point and its length in bytes,
// or length 0 when the bytes there are not valid UTF-8 (cut short, overlong,
// a surrogate, past U+10FFFF).
struct utf8_char {
    char32_t cp = 0;
    size_t length = 0;
};
utf8_char decode_utf8_at(const std::string& text, size_t i);

// A UTF-8 text in the encoding of the current C locale (LC_CTYPE): itself
// in a UTF-8 locale; elsewhere each character the locale cannot write, and
// each byte that is not UTF-8, becomes '?'.
std::string to_locale_encoding(const std::string& utf8);
