#include "widgets/file_selector.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/cell_picture.h"
#include "console/conio.h"
#include "console/keys.h"
#include "dos/dir_search.h"
#include "widgets/ending_keys.h"
#include "widgets/key_reader.h"

namespace {

constexpr int list_col = 32;
constexpr int list_top = 11;
constexpr int list_bottom = 22;
constexpr int list_right = 48;  // the rectangle that scrolls ends here
constexpr int list_lines = list_bottom - list_top + 1;
constexpr int title_row = 9;
constexpr int bar_col = 49;
constexpr int track_top = 12;
constexpr int track_cells = 10;

constexpr uint8_t attr_frame_edge = 56;  // dark grey on cyan
constexpr uint8_t attr_frame = 48;       // black on cyan
constexpr uint8_t attr_title = 63;       // white on cyan
constexpr uint8_t attr_line = 48;
constexpr uint8_t attr_highlight = 7;  // light grey on black
constexpr uint8_t attr_bar = 15;       // white on black
constexpr uint8_t attr_empty = 52;     // red on cyan
constexpr uint8_t attr_after = 112;    // black on light grey

// A double frame with a title row, and inside it a single frame whose
// right side is the scroll bar.
struct frame_picture : cell_picture<selector_left, selector_top, selector_cols, selector_rows> {
    frame_picture() {
        for (int row = selector_top; row <= selector_bottom; ++row)
            fill(selector_left, selector_right, row, ' ', attr_frame);
        box(selector_left, selector_top, selector_right, selector_bottom, double_lines, attr_frame_edge);
        fill(selector_left + 1, selector_right - 1, title_row, ' ', attr_frame_edge);
        box(list_col - 1, list_top - 1, bar_col, list_bottom + 1, single_lines, attr_frame);
        set(bar_col, list_top, 24, attr_bar);
        for (int row = track_top; row < track_top + track_cells; ++row) set(bar_col, row, 176, attr_bar);
        set(bar_col, list_bottom, 25, attr_bar);
    }
};
const frame_picture frame;

// Letter case as the list ignores it: a-z are A-Z.
int fold_case(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : int(c); }

// Names equal but for letter case keep a fixed order between them.
bool name_before(const char* a, const char* b) {
    int c = compare_names(a, b);
    return c != 0 ? c < 0 : std::strcmp(a, b) < 0;
}

// The keys that close the list, and whether they pick.
constexpr ending_key list_ending_keys[] = {{key_enter, 1}, {key_esc, 0}};

// The list on the screen: which name is highlighted on which row, and
// where the highlight was last drawn.
struct list_view {
    static constexpr int off_list = 0;  // the previous row once its line has left the list

    const file_list& list;
    const int32_t last;
    int32_t selected = 0, previous = 0;
    int selected_row = list_top, previous_row = list_top;
    // The prefix being typed and when its last character came.
    std::string prefix;
    int64_t typed_at = 0;

    list_view(const file_list& names, int32_t last_index) : list(names), last(last_index) {}

    void write_line(int row, int32_t index) const {
        gotoxy(list_col, row);
        cprintf("%c%-15.15s", ' ', list_name(list[index]).c_str());
    }

    void open() {
        textattr(attr_line);
        for (int k = 0; k < list_lines && k <= last; ++k) write_line(list_top + k, k);
        draw_scrollbar(bar_col, 0, last);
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
        draw_scrollbar(bar_col, selected, last);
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
        window(list_col, list_top, list_right, list_bottom);
        insline();
        --selected;
        cprintf("%c%-15.15s", ' ', list_name(list[selected]).c_str());
        window(1, 1, screen_cols, screen_rows);
        draw_scrollbar(bar_col, selected, last);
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
        window(list_col, list_top, list_right, list_bottom - 1);
        textattr(attr_line);
        delline();
        window(1, 1, screen_cols, screen_rows);
        ++selected;
        write_line(list_bottom, selected);
        previous_row = list_bottom - 1;
        draw_scrollbar(bar_col, selected, last);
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
            window(list_col, list_top, list_right, list_bottom);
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
    // the highlighted one on that begins with the whole prefix.
    bool find(int ch, int64_t now) {
        const bool extends = !prefix.empty() && now - typed_at <= find_prefix_ms;
        typed_at = now;
        if (!extends) prefix.clear();
        if (prefix.size() == longest_listed_name) return false;  // begins no name
        prefix += char(ch);
        const int32_t count = last + 1;
        const int32_t start = extends ? selected : (selected + 1) % count;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t i = (start + k) % count;
            if (begins_with(list[i], prefix)) return jump_to(i);
        }
        return false;
    }

    static bool begins_with(const char* name, const std::string& start) {
        for (size_t i = 0; i < start.size(); ++i)
            if (name[i] == 0 || fold_case(uint8_t(name[i])) != fold_case(uint8_t(start[i]))) return false;
        return true;
    }

    // Acts on key; false for a key the list has no action for.
    bool act(int key, const selector_clock& clock) {
        const bool typed = key >= ' ' && key <= 255 && key != 's';
        if (!typed) prefix.clear();
        switch (key) {
        case key_up:
            return up();
        case key_down:
        case 's':  // the list's own key for Down, never a name's start
            return down();
        case key_pgup:
            return jump_to(selected - list_lines);
        case key_pgdn:
            return jump_to(selected > last - list_lines ? last : selected + list_lines);
        case key_home:
            return jump_to(0);
        case key_end:
            return jump_to(last);
        case key_f1:
            set_cursor('H');  // the help box may have shown it; the list keeps it hidden
            return false;
        default:
            return typed && find(key, clock());
        }
    }
};

}  // namespace

const uint8_t* const selector_frame = frame.cells;

const char* file_list::store(const char* name, size_t len) {
    constexpr size_t block_size = 64 * 1024;
    if (blocks_.empty() || block_size - block_used_ < len + 1) {
        std::unique_ptr<char[]> block(new char[std::max(block_size, len + 1)]);
        blocks_.push_back(std::move(block));  // a failed push leaves block to free itself
        block_used_ = 0;
    }
    char* at = blocks_.back().get() + block_used_;
    std::memcpy(at, name, len + 1);
    block_used_ += len + 1;
    return at;
}

std::string list_name(const char* name) {
    const std::string whole(name);
    if (whole.size() <= list_name_cells) return whole;
    // The end takes half the cells after the '~', more when the extension
    // needs them, and leaves the start at least one.
    const size_t dot = whole.rfind('.');
    const size_t ext = dot == std::string::npos || dot == 0 ? 0 : whole.size() - dot;
    const size_t room = list_name_cells - 1;
    const size_t end = std::min(std::max(room / 2, ext), room - 1);
    return whole.substr(0, room - end) + '~' + whole.substr(whole.size() - end);
}

int compare_names(const char* a, const char* b) {
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        int d = fold_case(*p) - fold_case(*q);
        if (d != 0 || *p == 0) return d;
    }
}

file_list load_file_list(const char* pattern, size_t longest) {
    file_list list;
    list.loaded_ = true;
    longest = std::min(longest, longest_listed_name);
    search_block search;
    try {
        for (int r = findfirst(pattern, &search, fa_normal); r == 0; r = findnext(&search)) {
            size_t len = std::strlen(search.ff_name);
            if (len > longest) continue;  // would not fit the caller's field
            if (list.names_.size() >= size_t(INT32_MAX)) break;
            list.names_.push_back(nullptr);  // grows in amortised steps
            list.names_.back() = list.store(search.ff_name, len);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory part way: the list holds what was loaded so far.
        if (!list.names_.empty() && !list.names_.back()) list.names_.pop_back();
    }
    findclose(&search);
    std::sort(list.names_.begin(), list.names_.end(), name_before);
    return list;
}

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

int16_t browse_file_list(const file_list& list, std::string& picked_name, const selector_clock& clock) {
    if (list.count() <= 0) {
        textattr(attr_empty);
        gotoxy(33, list_top);
        cprintf("%s", "No Files.");
        // One raw read, no help box: a key of two codes is taken whole.
        if (getch() == 0) getch();
        return 0;
    }

    list_view view(list, list.count() - 1);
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

int16_t free_file_list(file_list& list) {
    std::vector<const char*>().swap(list.names_);
    std::vector<std::unique_ptr<char[]>>().swap(list.blocks_);
    list.block_used_ = 0;
    list.loaded_ = false;
    return 0;
}

int16_t select_file(const char* title, const char* pattern, char* destination, size_t destination_size,
                    const selector_clock& clock) {
    uint8_t saved[selector_frame_bytes];
    gettext(selector_left, selector_top, selector_right, selector_bottom, saved);
    puttext(selector_left, selector_top, selector_right, selector_bottom, selector_frame);
    textattr(attr_title);
    gotoxy(list_col, title_row);
    // Cut to the 19 cells inside the box: past them the text would land on
    // cells that are not put back.
    cprintf("%.19s", title ? title : "");

    size_t longest = destination && destination_size > 0 ? destination_size - 1 : 0;
    file_list list = load_file_list(pattern, longest);
    set_cursor('H');
    std::string picked_name;
    int16_t result = browse_file_list(list, picked_name, clock);
    set_cursor('O');
    puttext(selector_left, selector_top, selector_right, selector_bottom, saved);
    textattr(attr_after);
    free_file_list(list);
    if (result == 1) std::memcpy(destination, picked_name.c_str(), picked_name.size() + 1);
    return result;
}
