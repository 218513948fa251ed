#include "widgets/file_selector.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "console/cell_picture.h"
#include "console/conio.h"
#include "console/keys.h"
#include "dos/dir_search.h"
#include "widgets/ending_keys.h"
#include "widgets/key_reader.h"

namespace {

constexpr int title_row = 9;
constexpr int note_row = 25;  // the key-help bar, under the box

constexpr uint8_t attr_frame_edge = 56;  // dark grey on cyan
constexpr uint8_t attr_frame = 48;       // black on cyan
constexpr uint8_t attr_title = 63;       // white on cyan
constexpr uint8_t attr_bar = 15;         // white on black
constexpr uint8_t attr_after = 112;      // black on light grey
constexpr uint8_t attr_note_bar = 112;
constexpr uint8_t attr_note = 116;  // red on light grey

// A double frame with a title row, and inside it a single frame whose
// right side is the scroll bar.
template <class picture>
void draw_frame(picture& p, const selector_box& b) {
    for (int row = selector_top; row <= selector_bottom; ++row) p.fill(b.left, b.right, row, ' ', attr_frame);
    p.box(b.left, selector_top, b.right, selector_bottom, double_lines, attr_frame_edge);
    p.fill(b.left + 1, b.right - 1, title_row, ' ', attr_frame_edge);
    p.box(b.list_col() - 1, list_top - 1, b.bar_col(), list_bottom + 1, single_lines, attr_frame);
    p.set(b.bar_col(), list_top, 24, attr_bar);
    for (int row = track_top; row < track_top + track_cells; ++row) p.set(b.bar_col(), row, 176, attr_bar);
    p.set(b.bar_col(), list_bottom, 25, attr_bar);
}

struct frame_picture : cell_picture<selector_left, selector_top, selector_cols, selector_rows> {
    frame_picture() { draw_frame(*this, selector_box{}); }
};
const frame_picture frame;

}  // namespace

const uint8_t* const selector_frame = frame.cells;

selector_box selector_box_for(size_t longest) {
    selector_box b;
    b.name_cells = int(std::clamp(longest, list_name_cells, widest_list_name));
    b.right = b.left + b.name_cells + 7;
    if (b.right > screen_cols) {
        b.left -= b.right - screen_cols;
        b.right = screen_cols;
    }
    return b;
}

std::vector<uint8_t> selector_frame_cells(const selector_box& box) {
    cell_canvas picture(box.left, selector_top, box.cols(), selector_rows);
    draw_frame(picture, box);
    return std::move(picture.cells);
}

namespace {

// The note on the key-help bar while files are left out of the list, and
// why.
std::string left_out_note(size_t control_names, size_t wildcard_names) {
    const size_t all = control_names + wildcard_names;
    const std::string files = all == 1 ? "1 file" : std::to_string(all) + " files";
    const std::string names = all == 1 ? "its name" : "their names";
    if (wildcard_names == 0) return "Not listed: " + files + " with control characters in " + names;
    if (control_names == 0) return "Not listed: " + files + " with * ? or \\ in " + names;
    return "Not listed: " + files + " with control characters (" + std::to_string(control_names) + ") or * ? \\ (" +
           std::to_string(wildcard_names) + ") in their names";
}

void show_left_out(size_t control_names, size_t wildcard_names) {
    const std::string note = left_out_note(control_names, wildcard_names);
    // Put as cells: the last cell of the screen, written, would scroll it.
    cell_canvas bar(1, note_row, screen_cols, 1);
    bar.fill(1, screen_cols, note_row, ' ', attr_note_bar);
    bar.put(2, note_row, note.c_str(), attr_note);
    puttext(1, note_row, screen_cols, note_row, bar.cells.data());
}

}  // namespace

int16_t select_file(const char* title, const char* pattern, char* destination, size_t destination_size,
                    const selector_clock& clock) {
    size_t longest = destination && destination_size > 0 ? destination_size - 1 : 0;
    file_list list = load_file_list(pattern, longest);
    const selector_box box = selector_box_for(list.longest());

    // The cells under the box, and under the note when there is one.
    const bool note = list.control_names() + list.wildcard_names() > 0;
    std::vector<uint8_t> saved(size_t(box.cols() * selector_rows * 2));
    std::vector<uint8_t> saved_bar(note ? size_t(screen_cols * 2) : 0);
    gettext(box.left, selector_top, box.right, selector_bottom, saved.data());
    if (note) {
        gettext(1, note_row, screen_cols, note_row, saved_bar.data());
        show_left_out(list.control_names(), list.wildcard_names());
    }
    puttext(box.left, selector_top, box.right, selector_bottom, selector_frame_cells(box).data());
    textattr(attr_title);
    gotoxy(box.list_col(), title_row);
    // Cut to the cells inside the box: past them the text would land on
    // cells that are not put back.
    cprintf("%.*s", box.cols() - 4, title ? title : "");

    set_cursor('H');
    std::string picked_name;
    int16_t result = browse_file_list(list, picked_name, clock, box);
    set_cursor('O');
    puttext(box.left, selector_top, box.right, selector_bottom, saved.data());
    if (note) puttext(1, note_row, screen_cols, note_row, saved_bar.data());
    textattr(attr_after);
    free_file_list(list);
    if (result == 1) std::memcpy(destination, picked_name.c_str(), picked_name.size() + 1);
    return result;
}
