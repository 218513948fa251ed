// Code page 437: the character set of every byte inside the program (the
// record, the sheet, the screen). These helpers cross to and from Unicode,
// which is what terminals and file systems speak today.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/texts.h"

// The Unicode code point of each code page 437 byte, control range included
// (byte 1 is a smiling face, 24 an up arrow, and so on).
extern const char32_t cp437_to_unicode[256];

// The code page 437 byte for a code point, or -1 when it has none.
// Code points below 128 map to themselves.
int unicode_to_cp437(char32_t cp);

// One UTF-8 sequence of text at i: its code point and its length in bytes,
// or length 0 when the bytes there are not valid UTF-8 (cut short, overlong,
// a surrogate, past U+10FFFF).
struct utf8_char {
    char32_t cp = 0;
    size_t length = 0;
};
utf8_char decode_utf8_at(const std::string& text, size_t i);

// What a character typed into a code page 437 text becomes: its own code
// page 437 byte; for common punctuation that has none, its nearest form
// (the dashes and the minus sign a hyphen, curly quotation marks straight
// ones, the ellipsis three full stops); empty when there is neither, and
// for control characters.
std::string nearest_cp437(char32_t cp);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t cp);

// A code page 437 text (up to its terminator) in UTF-8, for file names.
// Bytes below 32 and 127 stay as themselves so that no name changes meaning.
std::string cp437_to_utf8(const char* text);

// A UTF-8 text in code page 437. Returns false (leaving out untouched) when
// the text is not valid UTF-8 or holds a character without a code page 437
// form; such a name cannot be shown or typed, so callers leave it out.
bool utf8_to_cp437(const std::string& text, std::string& out);

// The character that stands, on screen and in the Pitcard, for a name's
// character that code page 437 cannot show: one with no code page 437 form,
// a control character, or a byte that is not UTF-8. The name behind it stays
// exact.
constexpr char cp437_replacement = '?';

// The length in bytes of the name's character at i (i < name.size()): its
// UTF-8 sequence, or 1 for a byte that does not start a valid one. A cursor
// moves over a name by these steps, one character at a time.
size_t name_char_length(const std::string& name, size_t i);

// A system name as code page 437 shows it: one byte for each character (as
// name_char_length steps), its code page 437 form or cp437_replacement.
cp437_text shown_name(const system_path& name);
