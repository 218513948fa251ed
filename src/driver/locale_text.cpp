/*
 * Converts a text one character at a time, from UTF-8 to a code point and on through wcrtomb, with
 * one conversion state carried across the whole text.
 */
#include "driver/locale_text.h"

#include <climits>
#include <cwchar>

std::string to_locale_encoding(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::mbstate_t state{};
    char buf[MB_LEN_MAX];
    for (size_t i = 0; i < utf8.size();) {
        const utf8_char u = decode_utf8_at(utf8, i);
        if (u.length == 0) {
            out += '?';
            ++i;
            continue;
        }
        i += u.length;
        if (u.cp < 0x80) {  // every locale writes ASCII as itself
            out += char(u.cp);
            continue;
        }
        // A wide character too narrow for the code point cannot carry it.
        const bool fits = u.cp <= static_cast<char32_t>(WCHAR_MAX);
        const size_t n = fits ? std::wcrtomb(buf, static_cast<wchar_t>(u.cp), &state) : static_cast<size_t>(-1);
        if (n == static_cast<size_t>(-1)) {
            // A failed wcrtomb leaves the state unspecified, so the next character must start from
            // a fresh one.
            state = std::mbstate_t{};
            out += '?';
        } else {
            out.append(buf, n);
        }
    }
    return out;
}
