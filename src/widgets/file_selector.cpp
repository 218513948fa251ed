#include "widgets/file_selector.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "console/conio.h"
#include "dos/dir_search.h"
#include "widgets/key_reader.h"
#include "console/keys.h"

namespace {

constexpr int list_col = 32;
constexpr int list_top = 11;
constexpr int list_bottom = 22;
constexpr int list_right = 48;  // the rectangle that scrolls ends here
constexpr int list_lines = list_bottom - list_top + 1;
constexpr int bar_col = 49;
constexpr int track_top = 12;
constexpr int track_cells = 10;

constexpr int attr_frame_edge = 56;  // dark grey on cyan
constexpr int attr_frame = 48;       // black on cyan
constexpr int attr_title = 63;       // white on cyan
constexpr int attr_line = 48;
constexpr int attr_highlight = 7;  // light grey on black
constexpr int attr_bar = 15;       // white on black
constexpr int attr_empty = 52;     // red on cyan
constexpr int attr_after = 112;    // black on light grey

constexpr std::array<uint8_t, selector_frame_bytes> make_frame() {
    std::array<uint8_t, selector_frame_bytes> f{};
    for (int row = selector_top; row <= selector_bottom; ++row)
        for (int col = selector_left; col <= selector_right; ++col) {
            int ch = ' ';
            bool outer_side = col == selector_left || col == selector_right;
            bool inner = col >= 31 && col <= bar_col;
            if (row == selector_top || row == selector_bottom) {
                bool top = row == selector_top;
                ch = col == selector_left ? (top ? 201 : 200) : col == selector_right ? (top ? 187 : 188) : 205;
            } else if (outer_side) {
                ch = 186;
            } else if (inner && (row == 10 || row == 23)) {
                bool top = row == 10;
                ch = col == 31 ? (top ? 218 : 192) : col == bar_col ? (top ? 191 : 217) : 196;
            } else if (row >= list_top && row <= list_bottom) {
                if (col == 31)
                    ch = 179;
                else if (col == bar_col)
                    ch = row == list_top ? 24 : row == list_bottom ? 25 : 176;
            }
            int attr = attr_frame;
            if (row == selector_top || row == 9 || row == selector_bottom || outer_side)
                attr = attr_frame_edge;
            else if (col == bar_col && row >= list_top && row <= list_bottom)
                attr = attr_bar;
            size_t at = size_t(((row - selector_top) * selector_cols + (col - selector_left)) * 2);
            f[at] = uint8_t(ch);
            f[at + 1] = uint8_t(attr);
        }
    return f;
}
constexpr auto frame_picture = make_frame();

// The names live in fixed blocks that never move, so the list's pointers
// stay valid as it grows; only the pointer array is ever reallocated.
constexpr size_t name_block_size = 64 * 1024;
std::vector<std::unique_ptr<char[]>> name_blocks;
size_t name_block_used = name_block_size;

char* store_name(const char* name, size_t len) {
    if (name_block_size - name_block_used < len + 1) {
        std::unique_ptr<char[]> block(new char[name_block_size]);
        name_blocks.push_back(std::move(block));  // a failed push leaves block to free itself
        name_block_used = 0;
    }
    char* at = name_blocks.back().get() + name_block_used;
    std::memcpy(at, name, len + 1);
    name_block_used += len + 1;
    return at;
}

// Names equal but for letter case keep a fixed order between them.
bool name_before(const char* a, const char* b) {
    int c = compare_names(a, b);
    return c != 0 ? c < 0 : std::strcmp(a, b) < 0;
}

void write_line(int row, int32_t index) {
    gotoxy(list_col, row);
    cprintf("%c%-15.15s", ' ', file_list[size_t(index)]);
}

}  // namespace

const uint8_t* const selector_frame = frame_picture.data();
std::vector<const char*> file_list;
int32_t file_count = -1;
char picked_name[256];

int compare_names(const char* a, const char* b) {
    auto up = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : int(c); };
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        int d = up(*p) - up(*q);
        if (d != 0 || *p == 0) return d;
    }
}

int32_t load_file_list(const char* pattern, size_t longest) {
    free_file_list();
    longest = std::min(longest, sizeof picked_name - 1);
    search_block search;
    try {
        for (int r = findfirst(pattern, &search, fa_normal); r == 0; r = findnext(&search)) {
            size_t len = std::strlen(search.ff_name);
            if (len > longest) continue;  // would not fit the caller's field
            if (file_list.size() >= size_t(INT32_MAX)) break;
            file_list.push_back(nullptr);  // grows in amortised steps
            file_list.back() = store_name(search.ff_name, len);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory part way: the list holds what was loaded so far.
        if (!file_list.empty() && !file_list.back()) file_list.pop_back();
    }
    findclose(&search);
    std::sort(file_list.begin(), file_list.end(), name_before);
    file_count = int32_t(file_list.size());
    return file_count;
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

int16_t browse_file_list() {
    if (file_count <= 0) {
        textattr(attr_empty);
        gotoxy(33, list_top);
        cprintf("%s", "No Files.");
        // One raw read, no help box: a key of two codes is taken whole.
        if (getch() == 0) getch();
        return 0;
    }

    textattr(attr_line);
    for (int k = 0; k < list_lines && k < file_count; ++k) write_line(list_top + k, k);
    const int32_t last = file_count - 1;
    draw_scrollbar(bar_col, 0, last);

    int32_t selected = 0, previous = 0;
    int selected_row = list_top, previous_row = list_top;
    textattr(attr_highlight);
    write_line(list_top, 0);

    int16_t result = 0;
    for (bool done = false; !done;) {
        if (selected != previous) {
            textattr(attr_line);
            write_line(previous_row, previous);
            textattr(attr_highlight);
            write_line(selected_row, selected);
            previous_row = selected_row;
            previous = selected;
            draw_scrollbar(bar_col, selected, last);
        }
        for (bool acted = false; !acted;) {
            acted = true;
            switch (read_key()) {
            case key_enter: {
                const char* name = file_list[size_t(selected)];
                std::memcpy(picked_name, name, std::strlen(name) + 1);
                result = 1;
                done = true;
                break;
            }
            case key_esc:
                result = 0;
                done = true;
                break;
            case key_up:
                if (selected == 0) {
                    acted = false;
                } else if (selected_row > list_top) {
                    --selected_row;
                    --selected;
                } else {
                    // Top line: the lines move down one row inside the list
                    // and the name above comes in on the top line.
                    textattr(attr_line);
                    window(list_col, list_top, list_right, list_bottom);
                    insline();
                    --selected;
                    cprintf("%c%-15.15s", ' ', file_list[size_t(selected)]);
                    window(1, 1, screen_cols, screen_rows);
                    draw_scrollbar(bar_col, selected, last);
                    previous_row = list_top + 1;
                }
                break;
            case key_down:
            case 's':
                if (selected == last) {
                    acted = false;
                } else if (selected_row < list_bottom) {
                    ++selected_row;
                    ++selected;
                } else {
                    // Bottom line: rows 12-21 move up, the highlighted row 22
                    // stays outside the window until the new name covers it.
                    window(list_col, list_top, list_right, list_bottom - 1);
                    textattr(attr_line);
                    delline();
                    window(1, 1, screen_cols, screen_rows);
                    ++selected;
                    write_line(list_bottom, selected);
                    previous_row = list_bottom - 1;
                    draw_scrollbar(bar_col, selected, last);
                }
                break;
            default:
                acted = false;
                break;
            }
        }
    }
    return result;
}

int16_t free_file_list() {
    std::vector<const char*>().swap(file_list);
    std::vector<std::unique_ptr<char[]>>().swap(name_blocks);
    name_block_used = name_block_size;
    file_count = -1;
    return 0;
}

int16_t select_file(const char* title, const char* pattern, char* destination, size_t destination_size) {
    uint8_t saved[1500];
    gettext(selector_left, selector_top, selector_right, selector_bottom, saved);
    puttext(selector_left, selector_top, selector_right, selector_bottom, selector_frame);
    textattr(attr_title);
    gotoxy(list_col, 9);
    // Cut to the 19 cells inside the box: past them the text would land on
    // cells that are not put back.
    cprintf("%.19s", title ? title : "");

    size_t longest = destination && destination_size > 0 ? destination_size - 1 : 0;
    file_count = load_file_list(pattern, longest);
    set_cursor('H');
    int16_t result = browse_file_list();
    set_cursor('O');
    puttext(selector_left, selector_top, selector_right, selector_bottom, saved);
    textattr(attr_after);
    free_file_list();
    if (result == 1) std::memcpy(destination, picked_name, std::strlen(picked_name) + 1);
    return result;
}
