#include "screen_svg.h"

#include "dos/cp437.h"

namespace {

constexpr const char* palette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// Text size and where the baseline sits in a cell: DejaVu Sans Mono at 15
// units is 9.03 wide and its line drawing runs 17.5 high, so lines and
// shades join across cells; with the baseline 12 down, an underscore
// stays inside its own cell instead of looking like a bar over the next
// row's glyph.
constexpr int font_size = 15;
constexpr int baseline = 12;

int background(uint8_t attr) { return (attr >> 4) & 7; }
int foreground(uint8_t attr) { return attr & 15; }
// Cells that show no glyph: blank, NUL and the no-break space.
bool blank(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

void append_number(std::string& out, int n) { out += std::to_string(n); }

void append_escaped(std::string& out, char32_t cp) {
    switch (cp) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: append_utf8(out, cp); break;
    }
}

void append_rect(std::string& out, int x, int y, int width, int height, const char* fill) {
    out += "<rect x=\"";
    append_number(out, x);
    out += "\" y=\"";
    append_number(out, y);
    out += "\" width=\"";
    append_number(out, width);
    out += "\" height=\"";
    append_number(out, height);
    out += "\" fill=\"";
    out += fill;
    out += "\"/>\n";
}

void append_backgrounds(std::string& out, const screen_model& s) {
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_cols;) {
            const int bg = background(s.cells[r][c].attr);
            int end = c + 1;
            while (end < screen_cols && background(s.cells[r][end].attr) == bg) ++end;
            append_rect(out, c * svg_cell_width, r * svg_cell_height, (end - c) * svg_cell_width, svg_cell_height,
                        palette[bg]);
            c = end;
        }
    }
}

// One text element per run of glyphs in one colour, broken at every blank:
// the text holds no white space, so no renderer's white-space rules can
// shift a glyph, and every glyph gets its cell's x, so no font's advance
// can move it off its cell.
void append_text_run(std::string& out, const screen_model& s, int r, int from, int to) {
    out += "<text x=\"";
    for (int c = from; c < to; ++c) {
        if (c > from) out += ' ';
        append_number(out, c * svg_cell_width);
    }
    out += "\" y=\"";
    append_number(out, r * svg_cell_height + baseline);
    out += "\" fill=\"";
    out += palette[foreground(s.cells[r][from].attr)];
    out += "\">";
    for (int c = from; c < to; ++c) append_escaped(out, cp437_to_unicode[s.cells[r][c].ch]);
    out += "</text>\n";
}

void append_glyphs(std::string& out, const screen_model& s) {
    for (int r = 0; r < screen_rows; ++r) {
        int c = 0;
        while (c < screen_cols) {
            if (blank(s.cells[r][c].ch)) {
                ++c;
                continue;
            }
            const int fg = foreground(s.cells[r][c].attr);
            int end = c + 1;
            while (end < screen_cols && !blank(s.cells[r][end].ch) && foreground(s.cells[r][end].attr) == fg) ++end;
            append_text_run(out, s, r, c, end);
            c = end;
        }
    }
}

// The cursor covers its shape's scan lines of an 8-line cell, as the video
// hardware drew it; a shape whose start lies below its end shows nothing.
void append_cursor(std::string& out, const screen_model& s) {
    if (!s.cursor_visible()) return;
    const int start = s.cursor_start & 31, end = s.cursor_end & 31;
    if (start > end || start > 7) return;
    const int last = end > 7 ? 7 : end;
    int row = s.cursor_row, col = s.cursor_col;
    row = row < 0 ? 0 : row >= screen_rows ? screen_rows - 1 : row;
    col = col < 0 ? 0 : col >= screen_cols ? screen_cols - 1 : col;
    const int top = start * svg_cell_height / 8, bottom = (last + 1) * svg_cell_height / 8;
    append_rect(out, col * svg_cell_width, row * svg_cell_height + top, svg_cell_width, bottom - top,
                palette[foreground(s.cells[row][col].attr)]);
}

}  // namespace

const char* dos_colour_hex(int colour) { return palette[colour & 15]; }

std::string screen_svg(const screen_model& screen, const std::string& title) {
    std::string out;
    out.reserve(64 * 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    append_number(out, svg_width);
    out += "\" height=\"";
    append_number(out, svg_height);
    out += "\" viewBox=\"0 0 ";
    append_number(out, svg_width);
    out += ' ';
    append_number(out, svg_height);
    out += "\">\n";
    if (!title.empty()) {
        out += "<title>";
        for (unsigned char ch : title) {
            if (ch == '&')
                out += "&amp;";
            else if (ch == '<')
                out += "&lt;";
            else if (ch == '>')
                out += "&gt;";
            else
                out += char(ch);  // UTF-8 already
        }
        out += "</title>\n";
    }
    out += "<g shape-rendering=\"crispEdges\">\n";
    append_backgrounds(out, screen);
    out += "</g>\n";
    out += "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace\" font-size=\"";
    append_number(out, font_size);
    out += "\">\n";
    append_glyphs(out, screen);
    out += "</g>\n";
    append_cursor(out, screen);
    out += "</svg>\n";
    return out;
}
