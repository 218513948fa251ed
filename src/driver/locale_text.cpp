#include "driver/locale_text.h"

#include <climits>
#include <cwchar>

utf8_char decode_utf8_at(const std::string& text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra;
    char32_t cp;
    if (c < 0x80) return {c, 1};
    if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07;
    } else {
        return {};
    }
    if (i + extra >= text.size()) return {};
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned char cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return {};
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {};
    return {cp, extra + 1};
}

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
            state = std::mbstate_t{};
            out += '?';
        } else {
            out.append(buf, n);
        }
    }
    return out;
}
