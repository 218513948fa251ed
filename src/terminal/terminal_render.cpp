#include "terminal/terminal_render.h"

#include <algorithm>
#include <cstdio>

namespace {

// Byte by byte from 0; 32-126 are themselves.
constexpr char low_glyphs[] = " ******.#o#mfdd*><|!PS-|^v><L-^v";
// clang-format off
constexpr char high_glyphs[] =
    "CueaaaaceeeiiiAA"  // 128
    "EaAooouuyOUcLYPf"  // 144
    "aiounNao?--24!<>"  // 160
    ".:#|++++++|+++++"  // 176
    "++++-++++++++-++"  // 192
    "+++++++++++#####"  // 208
    "aBGpSstuFTOd8fen"  // 224
    "=+><()/~o..vn2# "; // 240
// clang-format on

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
    case colour_mode::sixteen: return {terminal_colour(fg), terminal_colour(bg), false, false};
    case colour_mode::eight: return {terminal_colour(fg & 7), terminal_colour(bg), (fg & 8) != 0, false};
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

int shown_rows(int rows, int cols) {
    if (cols < screen_cols || rows < smallest_rows) return 0;
    return rows >= screen_rows ? screen_rows : smallest_rows;
}

screen_model fitted_screen(const screen_model& m, int shown) {
    if (shown >= screen_rows) return m;
    screen_model f = m;
    // The terminal row of a screen row; the row left out shares the next one's.
    auto row_of = [](int r) { return r <= left_out_row ? r : r - 1; };
    for (int r = left_out_row; r + 1 < screen_rows; ++r) std::copy_n(m.cells[r + 1], screen_cols, f.cells[r]);
    for (int r = shown; r < screen_rows; ++r) std::fill_n(f.cells[r], screen_cols, cell{' ', 7});
    f.cursor_row = row_of(m.cursor_row);
    f.clear_scroll_hints();
    if (m.hints_lost) f.hints_lost = true;
    for (int i = 0; i < m.hint_count && !f.hints_lost; ++i) {
        scroll_hint h = m.hints[i];
        if (h.top <= left_out_row && h.bottom >= left_out_row) {
            f.clear_scroll_hints();
            f.hints_lost = true;
            break;
        }
        h.top = uint8_t(row_of(h.top));
        h.bottom = uint8_t(row_of(h.bottom));
        f.add_scroll_hint(h);
    }
    return f;
}

std::vector<std::string> size_notice_lines(int rows, int cols) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Pitcard needs a terminal of at least %dx%d; this one is %dx%d. Make the window larger, or press "
                  "Ctrl-C to leave.",
                  screen_cols, smallest_rows, cols, rows);
    // Wrapped at spaces, so each word stays whole on a narrow terminal.
    std::vector<std::string> lines(1);
    for (const char* p = text; *p;) {
        const char* end = p;
        while (*end && *end != ' ') ++end;
        std::string word(p, end);
        // Short of the last column, where a terminal may wrap.
        if (!lines.back().empty() && int(lines.back().size() + 1 + word.size()) >= cols) lines.emplace_back();
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
        p = *end ? end + 1 : end;
    }
    if (int(lines.size()) > rows) lines.resize(size_t(rows > 0 ? rows : 0));
    for (std::string& line : lines) line = line.substr(0, size_t(cols > 1 ? cols - 1 : 1));
    return lines;
}
