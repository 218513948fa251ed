#include "widgets/file_list_view.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "console/conio.h"
#include "console/keys.h"
#include "widgets/ending_keys.h"
#include "widgets/key_reader.h"

namespace {

constexpr uint8_t attr_line = 48;      // black on cyan
constexpr uint8_t attr_highlight = 7;  // light grey on black
constexpr uint8_t attr_bar = 15;       // white on black
constexpr uint8_t attr_empty = 52;     // red on cyan

// The keys that close the list, and whether they pick.
constexpr ending_key list_ending_keys[] = {{key_enter, 1}, {key_esc, 0}};

// The list on the screen: which name is highlighted on which row, and
// where the highlight was last drawn.
struct list_view {
    static constexpr int off_list = 0;  // the previous row once its line has left the list

    const file_list& list;
    const selector_box box;
    const int32_t last;
    int32_t selected = 0, previous = 0;
    int selected_row = list_top, previous_row = list_top;
    // The prefix being typed and when its last character came.
    std::string prefix;
    int64_t typed_at = 0;

    list_view(const file_list& names, const selector_box& b, int32_t last_index)
        : list(names), box(b), last(last_index) {}

    // One blank, then the name padded to the name column.
    void write_text(int32_t index) const {
        cprintf("%c%-*.*s", ' ', box.name_cells, box.name_cells, list.shown(index).c_str());
    }
    void write_line(int row, int32_t index) const {
        gotoxy(box.list_col(), row);
        write_text(index);
    }
    void list_window(int bottom) const { window(box.list_col(), list_top, box.list_right(), bottom); }

    void open() {
        textattr(attr_line);
        for (int k = 0; k < list_lines && k <= last; ++k) write_line(list_top + k, k);
        draw_scrollbar(box.bar_col(), 0, last);
        textattr(attr_highlight);
        write_line(list_top, 0);
    }

    // The highlight follows the selection once it has moved.
    void show_selection() {
        if (selected == previous) return;
        textattr(attr_line);
        if (previous_row != off_list) write_line(previous_row, previous);
        textattr(attr_highlight);
        write_line(selected_row, selected);
        previous_row = selected_row;
        previous = selected;
        draw_scrollbar(box.bar_col(), selected, last);
    }

    bool up() {
        if (selected == 0) return false;
        if (selected_row > list_top) {
            --selected_row;
            --selected;
            return true;
        }
        // Top line: the lines move down one row inside the list and the
        // name above comes in on the top line.
        textattr(attr_line);
        list_window(list_bottom);
        insline();
        --selected;
        write_text(selected);
        window(1, 1, screen_cols, screen_rows);
        draw_scrollbar(box.bar_col(), selected, last);
        previous_row = list_top + 1;
        return true;
    }

    bool down() {
        if (selected == last) return false;
        if (selected_row < list_bottom) {
            ++selected_row;
            ++selected;
            return true;
        }
        // Bottom line: rows 12-21 move up, the highlighted row 22 stays
        // outside the window until the new name covers it.
        list_window(list_bottom - 1);
        textattr(attr_line);
        delline();
        window(1, 1, screen_cols, screen_rows);
        ++selected;
        write_line(list_bottom, selected);
        previous_row = list_bottom - 1;
        draw_scrollbar(box.bar_col(), selected, last);
        return true;
    }

    int32_t top() const { return selected - (selected_row - list_top); }

    // Moves the selection to target, scrolling the list just so far that
    // it is shown: lines move as for Up and Down when the list moves by
    // less than its height, and the twelve lines are written once when it
    // moves further. False when the selection stays.
    bool jump_to(int32_t target) {
        target = std::clamp(target, int32_t(0), last);
        if (target == selected) return false;
        const int32_t from = top();
        int32_t to = from;
        if (target < from) to = target;
        if (target > from + list_lines - 1) to = target - (list_lines - 1);
        const int32_t shift = to - from;
        textattr(attr_line);
        if (shift != 0 && std::abs(shift) < list_lines) {
            list_window(list_bottom);
            for (int32_t k = 0; k < std::abs(shift); ++k) {
                if (shift > 0)
                    delline();
                else
                    insline();
            }
            window(1, 1, screen_cols, screen_rows);
            const int first_new = shift > 0 ? list_lines - int(shift) : 0;
            for (int k = first_new; k < first_new + std::abs(int(shift)); ++k) write_line(list_top + k, to + k);
        } else if (shift != 0) {
            for (int k = 0; k < list_lines; ++k) write_line(list_top + k, to + k);
        }
        // The former highlight moved with its line, or left the list.
        if (shift != 0) {
            const int64_t moved = int64_t(previous_row) - shift;
            previous_row = moved >= list_top && moved <= list_bottom ? int(moved) : off_list;
        }
        selected = target;
        selected_row = list_top + int(target - to);
        return true;
    }

    // A typed character: the next name after the highlighted one that
    // begins with it, or, typed soon after the one before, the next from
    // the highlighted one on that begins with the whole prefix. The names
    // that begin alike stand together in the sorted list, found by a
    // binary search; past the last of them the search goes round to the
    // first.
    bool find(int ch, int64_t now) {
        const bool extends = !prefix.empty() && now - typed_at <= find_prefix_ms;
        typed_at = now;
        if (!extends) prefix.clear();
        const std::string bytes = typed_name_bytes(ch);
        if (prefix.size() + bytes.size() > longest_listed_name) return false;  // begins no name
        prefix += bytes;
        const file_list::range r = list.beginning_with(prefix);
        if (r.first == r.end) return false;
        const int32_t start = extends ? selected : selected + 1;
        return jump_to(start >= r.first && start < r.end ? start : r.first);
    }

    // Acts on key; false for a key the list has no action for.
    bool act(int key, const selector_clock& clock) {
        // Lower-case s is the list's own key for Down, but inside a name
        // being typed it is the letter.
        if (key == 's' && !prefix.empty()) {
            const int64_t now = clock();
            if (now - typed_at <= find_prefix_ms) return find(key, now);
        }
        const bool typed = ((key >= ' ' && key <= 255) || is_unicode_key(key)) && key != 's';
        if (!typed) prefix.clear();
        switch (key) {
        case key_up: return up();
        case key_down:
        case 's':  // the list's own key for Down, never a name's start
            return down();
        case key_pgup: return jump_to(selected - list_lines);
        case key_pgdn: return jump_to(selected > last - list_lines ? last : selected + list_lines);
        case key_home: return jump_to(0);
        case key_end: return jump_to(last);
        case key_f1:
            set_cursor('H');  // the help box may have shown it; the list keeps it hidden
            return false;
        default: return typed && find(key, clock());
        }
    }
};

}  // namespace

void draw_scrollbar(int col, int32_t position, int32_t last) {
    int64_t offset = last <= 0 ? track_cells : int64_t(position) * track_cells / last;
    if (offset == 0) offset = 1;
    textattr(attr_bar);
    for (int row = track_top; row < track_top + track_cells; ++row) {
        gotoxy(col, row);
        cprintf("%c", 176);
    }
    gotoxy(col, list_top + int(offset));
    cprintf("%c", 219);
}

int64_t steady_milliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int16_t browse_file_list(const file_list& list, std::string& picked_name, const selector_clock& clock,
                         const selector_box& box) {
    if (list.count() <= 0) {
        textattr(attr_empty);
        gotoxy(box.list_col() + 1, list_top);
        cprintf("%s", "No Files.");
        // One raw read, no help box: a key of two codes is taken whole.
        if (getch() == 0) getch();
        return 0;
    }

    list_view view(list, box, list.count() - 1);
    view.open();
    for (;;) {
        view.show_selection();
        // Keys without an action draw nothing; the next is read at once.
        for (;;) {
            const int key = read_key();
            if (auto result = ending_result(list_ending_keys, key)) {
                if (*result == 1) picked_name = list[view.selected];
                return *result;
            }
            if (view.act(key, clock)) break;
        }
    }
}
