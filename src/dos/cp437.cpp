/*
 * Converts text between code page 437 and Unicode, as single code points and as whole UTF-8
 * strings. One 256-entry table gives the code point of each byte, and the way back is a search in
 * a sorted copy of its upper half, so both directions rest on the same data. Strings are walked by
 * decode_utf8_at, whose length 0 marks bytes that are not UTF-8. The strict conversion then gives
 * up, while the one for display puts in a replacement and steps one byte.
 */
#include "dos/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

// clang-format off
const char32_t cp437_to_unicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

namespace {

// Sorted (code point, byte) pairs for the upper half, built once.
struct reverse_table {
    std::array<std::pair<char32_t, uint8_t>, 128> entries;
    reverse_table() {
        // The code point comes first in the pair, so the sort orders by it: byte 130 is stored as
        // (0x00E9, 130).
        for (int i = 0; i < 128; ++i) entries[i] = {cp437_to_unicode[128 + i], uint8_t(128 + i)};
        std::sort(entries.begin(), entries.end());
    }
};

const reverse_table& reverse() {
    // Built on the first call, so a lookup made during another file's static initialization also
    // finds it filled.
    static const reverse_table table;
    return table;
}

}  // namespace

int unicode_to_cp437(char32_t cp) {
    // Code point 0 gives 0 and control characters give themselves, so callers that can't take them
    // must test for more than -1. The glyphs of bytes 1 to 31 and 127 are not in the search:
    // U+263A gives -1, not 1.
    if (cp < 128) return int(cp);
    const auto& e = reverse().entries;
    // Byte 0 sorts below every stored byte (128 and up), so the search lands on the entry for cp
    // itself if there is one.
    auto it = std::lower_bound(e.begin(), e.end(), std::make_pair(cp, uint8_t(0)));
    if (it != e.end() && it->first == cp) return it->second;
    return -1;
}

std::string nearest_cp437(char32_t cp) {
    // Must come before the lookup, which would hand control characters back as themselves.
    if (cp < 32 || cp == 127) return {};
    if (const int b = unicode_to_cp437(cp); b > 0) return std::string(1, char(b));
    // clang-format off
    switch (cp) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
        return "-";  // hyphens, dashes, the minus sign
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032:
        return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033:
        return "\"";
    case 0x2026:
        return "...";
    default:
        return {};
    }
    // clang-format on
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Six bits go in each trailing byte and the rest in the lead: U+20AC becomes E2 82 AC.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string cp437_to_utf8(const char* text) {
    std::string out;
    // Read as unsigned, since a plain char may be negative from 128 up and would index before the
    // table.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 128)
            out += char(*p);
        else
            append_utf8(out, cp437_to_unicode[*p]);
    }
    return out;
}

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
    // The last trailing byte must lie inside the text: C3 alone at the end has i + 1 equal to the
    // size and is refused.
    if (i + extra >= text.size()) return {};
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned char cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return {};
        // C3 A9 starts with 3 from the lead byte, then 3 * 64 + 0x29 gives 0xE9.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point that needs each number of trailing bytes. C0 AF decodes to 0x2F with one
    // trailing byte, below 0x80, so it is refused and each character keeps a single spelling.
    static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {};
    return {cp, extra + 1};
}

bool utf8_to_cp437(const std::string& text, std::string& out) {
    // Collected apart from out, which is assigned only once the whole text has converted.
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const utf8_char u = decode_utf8_at(text, i);
        if (u.length == 0) return false;
        const int b = unicode_to_cp437(u.cp);
        // Zero is refused along with -1, because a zero byte would end the text for readers that
        // stop at a terminator.
        if (b <= 0) return false;
        result += char(b);
        i += u.length;
    }
    out = std::move(result);
    return true;
}

size_t name_char_length(const std::string& name, size_t i) {
    const size_t n = decode_utf8_at(name, i).length;
    // Never 0, so a loop stepping by it always advances.
    return n == 0 ? 1 : n;
}

cp437_text shown_name(const system_path& name) {
    const std::string& bytes = name.str();
    std::string shown;
    shown.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const utf8_char u = decode_utf8_at(bytes, i);
        // Control characters are sorted out first, as the lookup would pass them through. The
        // bytes C3 A9 FF show as byte 130 and then the replacement.
        const int b = u.length == 0 || u.cp < 32 || u.cp == 127 ? -1 : unicode_to_cp437(u.cp);
        shown += b > 0 ? char(b) : cp437_replacement;
        // The same step as name_char_length, so the n-th byte shown belongs to the n-th character
        // of the name.
        i += u.length == 0 ? 1 : u.length;
    }
    return cp437_text(std::move(shown));
}
