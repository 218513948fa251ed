/*
 * Turns DOS screen data into what a terminal can show, by bit arithmetic and table lookup, with no
 * state kept between calls. An attribute byte becomes a look, its two colours mapped separately; a
 * character becomes ASCII through two tables that meet at 128. The size notice comes back as lines
 * for the caller to place.
 */
#include "terminal/terminal_render.h"

#include <cstdio>

#include "console/screen_model.h"

namespace {

// Byte by byte from 0; 32-126 are themselves.
constexpr char low_glyphs[] = " ******.#o#mfdd*><|!PS-|^v><L-^v";
constexpr char high_glyphs[] =
    "CueaaaaceeeiiiAA"  // 128
    "EaAooouuyOUcLYPf"  // 144
    "aiounNao?--24!<>"  // 160
    ".:#|++++++|+++++"  // 176
    "++++-++++++++-++"  // 192
    "+++++++++++#####"  // 208
    "aBGpSstuFTOd8fen"  // 224
    "=+><()/~o..vn2# "; // 240

// One character per code plus the closing NUL: 32 + 1 and 128 + 1. A missing character would shift
// every later glyph.
static_assert(sizeof low_glyphs == 33 && sizeof high_glyphs == 129);

}  // namespace

int terminal_colour(int dos) {
    dos &= 15;
    // Bits 0 and 2 swap, bits 1 and 3 stay: 6 becomes 3, 9 becomes 12.
    return (dos & 8) | ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2);
}

cell_look attr_look(uint8_t attr, colour_mode mode) {
    const int fg = attr & 15;
    const int bg = (attr >> 4) & 7;
    switch (mode) {
    case colour_mode::sixteen:
        return {terminal_colour(fg), terminal_colour(bg), false, false};
    case colour_mode::eight:
        // Attribute 0x1F gives foreground 7 in bold on background 4.
        return {terminal_colour(fg & 7), terminal_colour(bg), (fg & 8) != 0, false};
    case colour_mode::none:
    default:
        // Green, cyan, brown and light grey backgrounds are the light ones:
        // bars and frames on them stand out in reverse video.
        return {-1, -1, (fg & 8) != 0, (bg & 2) != 0};
    }
}

char ascii_glyph(uint8_t ch) {
    if (ch < 32) return low_glyphs[ch];
    if (ch < 127) return char(ch);
    if (ch == 127) return '^';
    return high_glyphs[ch - 128];
}

std::vector<std::string> size_notice_lines(int rows, int cols) {
    char text[128];
    std::snprintf(text, sizeof text, "Pitcard needs a terminal of at least %dx%d; this one is %dx%d.", screen_cols,
                  screen_rows, cols, rows);
    // Wrapped at spaces, so each word stays whole on a narrow terminal.
    std::vector<std::string> lines(1);
    for (const char* p = text; *p;) {
        const char* end = p;
        while (*end && *end != ' ') ++end;
        std::string word(p, end);
        // The 1 counts the joining space. A word longer than cols gets a line of its own and is
        // cut below.
        if (!lines.back().empty() && int(lines.back().size() + 1 + word.size()) > cols) lines.emplace_back();
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
        p = *end ? end + 1 : end;
    }
    if (int(lines.size()) > rows) lines.resize(size_t(rows > 0 ? rows : 0));
    for (std::string& line : lines) line = line.substr(0, size_t(cols > 1 ? cols - 1 : 1));
    return lines;
}
