#include "terminal/terminal_backend_paint.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "dos/cp437.h"
#include "terminal/terminfo_params.h"

namespace {

bool is_blank(uint8_t ch) { return ch == 0 || ch == ' ' || ch == 255; }

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool same_look(const cell_look& a, const cell_look& b) {
    return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.reverse == b.reverse;
}

// An ECMA-48 select-graphic-rendition sequence and nothing else: ESC [,
// numbers and semicolons, m. Its numbers, "0" for none, or empty when s is
// not one.
std::string sgr_numbers(std::string_view s) {
    if (s.size() < 3 || s.substr(0, 2) != "\x1b[" || s.back() != 'm') return "";
    const std::string_view numbers = s.substr(2, s.size() - 3);
    if (numbers.find_first_not_of("0123456789;") != std::string_view::npos) return "";
    return numbers.empty() ? "0" : std::string(numbers);
}

// Appends a look's piece (attributes off, bold, a colour), joined to an SGR
// sequence just before it when both are SGR only: ESC [ 0 ; 1 ; 33 ; 44 m
// in place of four sequences. sgr_at is where out's last such sequence
// starts when nothing follows it, npos otherwise.
void append_look_piece(std::string& out, size_t& sgr_at, const std::string& piece) {
    if (piece.empty()) return;
    const std::string numbers = sgr_numbers(piece);
    if (!numbers.empty() && sgr_at != std::string::npos) {
        const std::string before = sgr_numbers(std::string_view(out).substr(sgr_at));
        out.resize(sgr_at);
        out += "\x1b[" + before + ";" + numbers + "m";
        return;
    }
    out += piece;
    // A piece may end in one, as a reset preceded by a character set choice.
    const size_t last = out.rfind("\x1b[");
    sgr_at = last != std::string::npos && last >= out.size() - piece.size() &&
                     !sgr_numbers(std::string_view(out).substr(last)).empty()
                 ? last
                 : std::string::npos;
}

// xterm's margins need its margin mode, which must be left again.
constexpr const char* margin_mode_on = "\x1b[?69h";
constexpr const char* margin_mode_off = "\x1b[?69l";

}  // namespace

screen_painter::screen_painter(const paint_caps& caps, colour_mode mode, bool utf8, bool (*one_cell)(char32_t))
    : caps_(caps), mode_(mode) {
    for (int i = 0; i < 256; ++i) {
        const char32_t cp = cp437_to_unicode[i];
        // Glyphs the locale cannot show one cell wide go as ASCII.
        if (utf8 && (cp < 128 || !one_cell || one_cell(cp)))
            append_utf8(glyph_[i], cp);
        else
            glyph_[i] = std::string(1, ascii_glyph(uint8_t(i)));
    }
}

void screen_painter::forget() {
    shown_valid_ = false;
    look_known_ = false;
    row_ = col_ = -1;
    visible_ = -1;
    style_ = -1;
}

bool screen_painter::looks_same(const cell& a, const cell& b) const {
    if (a == b) return true;
    if (!is_blank(a.ch) || !is_blank(b.ch)) return false;
    // A blank shows only its background.
    const cell_look la = attr_look(a.attr, mode_), lb = attr_look(b.attr, mode_);
    return la.bg == lb.bg && la.reverse == lb.reverse;
}

void screen_painter::set_look(const cell_look& look, std::string& out) {
    if (look_known_ && same_look(look, look_)) return;
    cell_look now = look_;
    size_t sgr_at = std::string::npos;
    if (!look_known_ || (now.bold && !look.bold) || (now.reverse && !look.reverse)) {
        append_look_piece(out, sgr_at, caps_.sgr0);
        now = {-2, -2, false, false};  // colours: the terminal's own, unknown
    }
    if (look.bold && !now.bold) append_look_piece(out, sgr_at, caps_.bold);
    if (look.reverse && !now.reverse) append_look_piece(out, sgr_at, caps_.reverse);
    if (mode_ != colour_mode::none) {
        std::string colour;
        if (now.fg != look.fg) append_params(colour, caps_.set_fg, look.fg);
        append_look_piece(out, sgr_at, colour);
        colour.clear();
        if (now.bg != look.bg) append_params(colour, caps_.set_bg, look.bg);
        append_look_piece(out, sgr_at, colour);
    }
    look_ = look;
    look_known_ = true;
}

void screen_painter::move_to(int row, int col, std::string& out) {
    if (row == row_ && col == col_) return;
    if (row == row_ && col == col_ - 1 && !caps_.cursor_left.empty()) {
        out += caps_.cursor_left;  // a backspace: one byte, not a whole address
        col_ = col;
        return;
    }
    append_params(out, caps_.cursor_address, row, col);
    row_ = row;
    col_ = col;
}

std::string screen_painter::scroll_reset() const {
    std::string out;
    if (starts_with(caps_.lr_margins, margin_mode_on))
        out += margin_mode_off;
    else
        out += caps_.clear_margins;
    if (vt100_region()) out += "\x1b[r";
    return out;
}

// The VT100 scroll region, whose form without numbers is the whole screen
// whatever its size: shorter, and right after a resize too.
bool screen_painter::vt100_region() const { return caps_.scroll_region == "\x1b[%i%p1%d;%p2%dr"; }

bool screen_painter::can_scroll(const screen_model& m, int shown, int cols) const {
    if (m.hints_lost || m.hint_count <= 0 || m.hint_count > max_scroll_hints) return false;
    if (caps_.scroll_region.empty() || caps_.cursor_address.empty()) return false;
    for (int i = 0; i < m.hint_count; ++i) {
        const scroll_hint& h = m.hints[i];
        if (h.left > h.right || h.right >= screen_cols || h.top >= h.bottom || h.bottom >= shown) return false;
        if (h.shift != 1 && h.shift != -1) return false;
        // Narrower than the terminal: only margins keep the columns beside it still.
        const bool narrow = h.left != 0 || h.right != cols - 1;
        if (narrow && !margins_in_use()) return false;
        const bool can = h.shift > 0 ? !caps_.insert_line.empty() || !caps_.scroll_down_n.empty()
                                     : !caps_.delete_line.empty() || !caps_.scroll_up_n.empty();
        if (!can) return false;
    }
    return true;
}

void screen_painter::replay_scroll(const scroll_hint& h, int rows, int cols, std::string& out) {
    const bool narrow = h.left != 0 || h.right != cols - 1;
    append_params(out, caps_.scroll_region, h.top, h.bottom);
    if (narrow) append_params(out, caps_.lr_margins, h.left, h.right);
    const std::string& line = h.shift > 0 ? caps_.insert_line : caps_.delete_line;
    if (!line.empty()) {
        // Inserting and deleting work from the cursor's row, and only
        // with the cursor inside the margins.
        append_params(out, caps_.cursor_address, h.top, h.left);
        out += line;
    } else {
        append_params(out, h.shift > 0 ? caps_.scroll_down_n : caps_.scroll_up_n, 1);
    }
    if (narrow) {
        if (!caps_.clear_margins.empty()) {
            out += caps_.clear_margins;
        } else {
            append_params(out, caps_.lr_margins, 0, cols - 1);
            if (starts_with(caps_.lr_margins, margin_mode_on)) out += margin_mode_off;
        }
    }
    if (vt100_region())
        out += "\x1b[r";
    else
        append_params(out, caps_.scroll_region, 0, rows - 1);
    row_ = col_ = -1;  // region and margins move the cursor on some terminals

    // The same move in the copy of what is shown; the line that came in
    // holds whatever the terminal filled it with.
    const int width = h.right - h.left + 1;
    auto move_row = [&](int to, int from) {
        std::copy_n(&shown_[from][h.left], width, &shown_[to][h.left]);
        std::copy_n(&unknown_[from][h.left], width, &unknown_[to][h.left]);
    };
    int blank_row;
    if (h.shift < 0) {
        for (int r = h.top; r < h.bottom; ++r) move_row(r, r + 1);
        blank_row = h.bottom;
    } else {
        for (int r = h.bottom; r > h.top; --r) move_row(r, r - 1);
        blank_row = h.top;
    }
    std::fill_n(&unknown_[blank_row][h.left], width, true);
}

void screen_painter::clear_screen(int rows, int cols, std::string& out) {
    const cell blank{' ', 7};
    set_look(attr_look(blank.attr, mode_), out);
    out += caps_.clear;
    row_ = col_ = 0;
    for (auto& r : shown_)
        for (auto& c : r) c = blank;
    for (auto& r : unknown_)
        for (auto& u : r) u = false;
    shown_valid_ = true;
    if (caps_.erase_in_colour || mode_ == colour_mode::none) return;
    // The terminal clears in its own background: paint it black by hand.
    const std::string& space = glyph_[size_t(' ')];
    for (int r = 0; r < rows; ++r) {
        move_to(r, 0, out);
        const int n = (r == rows - 1 && caps_.last_cell_scrolls) ? cols - 1 : cols;
        for (int c = 0; c < n; ++c) out += space;
        row_ = col_ = -1;
    }
}

// A run of spaces from (r, c) in one attribute that all need sending,
// erased when that takes fewer bytes than writing spaces: to
// the end of the line (el) where the line ends with the model, else n cells
// (ech) and a move past them. Only where erasing fills with the current
// background (bce) and there are colours. The cells that went, 0 when the
// run is written as usual.
int screen_painter::erase_run(const screen_model& m, int r, int c, int cols, std::string& out) {
    if (!caps_.erase_in_colour || mode_ == colour_mode::none) return 0;
    if (caps_.erase_chars.empty() && caps_.clear_line_end.empty()) return 0;
    const cell& first = m.cells[r][c];
    int end = c;
    // The very cells: spaces (what an erase leaves) in one attribute.
    while (end < screen_cols && m.cells[r][end] == first &&
           (unknown_[r][end] || !looks_same(shown_[r][end], m.cells[r][end])))
        ++end;
    const int n = end - c;
    const int spaces = n * int(glyph_[size_t(' ')].size());
    std::string erase;
    if (end == screen_cols && cols == screen_cols && !caps_.clear_line_end.empty() &&
        int(caps_.clear_line_end.size()) < spaces) {
        erase = caps_.clear_line_end;
    } else if (!caps_.erase_chars.empty()) {
        append_params(erase, caps_.erase_chars, n);
        std::string past;
        if (end < screen_cols) append_params(past, caps_.cursor_address, r, end);
        if (int(erase.size() + past.size()) >= spaces) return 0;
    } else {
        return 0;
    }
    move_to(r, c, out);
    set_look(attr_look(first.attr, mode_), out);
    out += erase;
    for (int k = c; k < end; ++k) {
        shown_[r][k] = m.cells[r][k];
        unknown_[r][k] = false;
    }
    return n;
}

// The bottom right cell where writing it would scroll the screen (automatic
// margins without the VT100's delayed wrap): written one cell to the left,
// then pushed into place by the cell before it, inserted there. Left as
// the terminal has it where it cannot insert.
void screen_painter::paint_corner(const screen_model& m, int r, std::string& out) {
    const bool insert_mode = !caps_.insert_mode_on.empty() && !caps_.insert_mode_off.empty();
    if (caps_.insert_char.empty() && caps_.insert_chars.empty() && !insert_mode) return;
    const int corner = screen_cols - 1, before = corner - 1;
    const cell& last = m.cells[r][corner];
    const cell& left = m.cells[r][before];
    move_to(r, before, out);
    set_look(attr_look(last.attr, mode_), out);
    out += glyph_[last.ch];
    col_ = corner;
    move_to(r, before, out);
    set_look(attr_look(left.attr, mode_), out);
    // A character inserted rather than insert mode, where the terminal has
    // both: nothing is left to undo if a signal cuts the paint short.
    if (!caps_.insert_char.empty())
        out += caps_.insert_char;
    else if (!caps_.insert_chars.empty())
        append_params(out, caps_.insert_chars, 1);
    else
        out += caps_.insert_mode_on;
    out += glyph_[left.ch];
    if (caps_.insert_char.empty() && caps_.insert_chars.empty()) out += caps_.insert_mode_off;
    shown_[r][before] = left;
    unknown_[r][before] = false;
    col_ = corner;
}

void screen_painter::paint(const screen_model& model, int rows, int cols, std::string& out) {
    const int shown = shown_rows(rows, cols);
    if (shown == 0) {
        paint_notice(rows, cols, out);
        return;
    }
    // On 24 rows the terminal shows a screen one row shorter; what it
    // shows is kept in those terms, so a change of height starts afresh.
    const screen_model fitted = shown == screen_rows ? screen_model{} : fitted_screen(model, shown);
    const screen_model& m = shown == screen_rows ? model : fitted;
    if (shown != shown_rows_) {
        shown_valid_ = false;
        shown_rows_ = shown;
    }
    const bool visible = m.cursor_visible();
    if (!visible && visible_ != 0) {  // hidden before anything moves
        out += caps_.cursor_hide;
        visible_ = 0;
    }
    if (!shown_valid_ || notice_up_) {
        notice_up_ = false;
        clear_screen(rows, cols, out);  // hints would move cells not shown
    } else if (can_scroll(m, shown, cols)) {
        for (int i = 0; i < m.hint_count; ++i) replay_scroll(m.hints[i], rows, cols, out);
    }
    const bool last_cell_is_corner = rows == shown && cols == screen_cols;
    for (int r = 0; r < shown; ++r) {
        for (int c = 0; c < screen_cols; ++c) {
            const cell& want = m.cells[r][c];
            if (!unknown_[r][c] && looks_same(shown_[r][c], want)) continue;
            if (want.ch == ' ')
                if (const int erased = erase_run(m, r, c, cols, out)) {
                    c += erased - 1;
                    continue;
                }
            shown_[r][c] = want;
            unknown_[r][c] = false;
            if (r == shown - 1 && c == screen_cols - 1 && last_cell_is_corner && caps_.last_cell_scrolls) {
                paint_corner(m, r, out);  // written as usual, it would scroll the whole screen
                continue;
            }
            const cell_look look = attr_look(want.attr, mode_);
            // A short gap of cells already right in the current colours is
            // cheaper to write again than to jump over.
            if (row_ == r && col_ < c && c - col_ <= 3) {
                bool cheap = look_known_;
                for (int g = col_; g < c && cheap; ++g) cheap = same_look(attr_look(m.cells[r][g].attr, mode_), look_);
                if (cheap)
                    for (; col_ < c; ++col_) out += glyph_[m.cells[r][col_].ch];
            }
            move_to(r, c, out);
            set_look(look, out);
            out += glyph_[want.ch];
            if (++col_ >= cols) row_ = col_ = -1;  // at the margin: where it stands depends on the terminal
        }
    }
    if (visible) {
        if (!caps_.cursor_style.empty()) {
            // Start line 6 or below is the underline, higher up a block;
            // blinking, as the PC's hardware cursor did.
            const int style = m.cursor_start >= 6 ? 3 : 1;
            if (style != style_) {
                append_params(out, caps_.cursor_style, style);
                style_ = style;
            }
        }
        int row = m.cursor_row, col = m.cursor_col;
        row = row < 0 ? 0 : row >= shown ? shown - 1 : row;
        col = col < 0 ? 0 : col >= screen_cols ? screen_cols - 1 : col;
        move_to(row, col, out);
        if (visible_ != 1) {
            out += caps_.cursor_show;
            visible_ = 1;
        }
    }
}

void screen_painter::paint_notice(int rows, int cols, std::string& out) {
    if (visible_ != 0) {
        out += caps_.cursor_hide;
        visible_ = 0;
    }
    set_look(attr_look(7, mode_), out);
    out += caps_.clear;
    row_ = col_ = 0;
    const std::vector<std::string> lines = size_notice_lines(rows, cols);
    for (int i = 0; i < int(lines.size()); ++i) {
        move_to(i, 0, out);
        out += lines[i];
        col_ += int(lines[i].size());
    }
    notice_up_ = true;
    shown_valid_ = false;
}
