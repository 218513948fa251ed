#include "widgets/file_selector.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

#include "console/cell_picture.h"
#include "console/conio.h"
#include "console/keys.h"
#include "dos/dir_search.h"
#include "widgets/ending_keys.h"
#include "widgets/key_reader.h"

namespace {

constexpr int list_top = 11;
constexpr int list_bottom = 22;
constexpr int list_lines = list_bottom - list_top + 1;
constexpr int title_row = 9;
constexpr int track_top = 12;
constexpr int track_cells = 10;
constexpr int note_row = 25;  // the key-help bar, under the box

constexpr uint8_t attr_frame_edge = 56;  // dark grey on cyan
constexpr uint8_t attr_frame = 48;       // black on cyan
constexpr uint8_t attr_title = 63;       // white on cyan
constexpr uint8_t attr_line = 48;
constexpr uint8_t attr_highlight = 7;  // light grey on black
constexpr uint8_t attr_bar = 15;       // white on black
constexpr uint8_t attr_empty = 52;     // red on cyan
constexpr uint8_t attr_after = 112;    // black on light grey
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

// Letter case as the list ignores it: a-z are A-Z. A table, so the sort
// folds a byte with one look.
constexpr std::array<uint8_t, 256> make_fold() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return t;
}
constexpr std::array<uint8_t, 256> fold = make_fold();

int fold_case(unsigned char c) { return fold[c]; }

// compare_names from the d-th byte on, the two names known equal before
// it; names equal but for letter case keep a fixed order between them.
bool name_before(const char* a, const char* b, size_t d = 0) {
    const auto* p = reinterpret_cast<const unsigned char*>(a) + d;
    const auto* q = reinterpret_cast<const unsigned char*>(b) + d;
    for (;; ++p, ++q) {
        const int c = fold[*p] - fold[*q];
        if (c != 0) return c < 0;
        if (*p == 0) return std::strcmp(a, b) < 0;
    }
}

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
        if (prefix.size() == longest_listed_name) return false;  // begins no name
        prefix += char(ch);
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

// Sorts handles[0..n), all equal before byte d, by name_before: a
// three-way radix quicksort on the folded bytes. keys[i] holds the folded
// byte d of handles[i] (keyed says whether it is there already): each
// name's byte at a depth is folded once, and the partitions run over
// those bytes in a row rather than over the names.
template <class name_of>
void sort_from(uint32_t* handles, uint8_t* keys, size_t n, size_t d, bool keyed, const name_of& name) {
    for (;;) {
        if (n < 16) {
            for (size_t i = 1; i < n; ++i)
                for (size_t j = i; j > 0 && name_before(name(handles[j]), name(handles[j - 1]), d); --j)
                    std::swap(handles[j], handles[j - 1]);
            return;
        }
        if (!keyed)
            for (size_t i = 0; i < n; ++i) keys[i] = fold[uint8_t(name(handles[i])[d])];
        // The median of three as the pivot, so a sorted folder splits evenly.
        const uint8_t a = keys[0], b = keys[n / 2], c = keys[n - 1];
        const uint8_t pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
        size_t lt = 0, i = 0, gt = n;
        auto swap = [&](size_t x, size_t y) {
            std::swap(handles[x], handles[y]);
            std::swap(keys[x], keys[y]);
        };
        while (i < gt) {
            if (keys[i] < pivot)
                swap(lt++, i++);
            else if (keys[i] > pivot)
                swap(i, --gt);
            else
                ++i;
        }
        // Names equal to their ends are in order by the tie rule alone.
        if (pivot == 0)
            std::sort(handles + lt, handles + gt,
                      [&](uint32_t x, uint32_t y) { return std::strcmp(name(x), name(y)) < 0; });
        // The two smaller parts by recursion, the largest in this loop:
        // each call has at most half the names, so the stack stays shallow.
        struct part {
            size_t at, n, d;
            bool keyed;
        };
        part parts[3] = {{0, lt, d, true}, {lt, pivot == 0 ? 0 : gt - lt, d + 1, false}, {gt, n - gt, d, true}};
        std::sort(std::begin(parts), std::end(parts), [](const part& x, const part& y) { return x.n < y.n; });
        for (const part& p : {parts[0], parts[1]})
            sort_from(handles + p.at, keys + p.at, p.n, p.d, p.keyed, name);
        handles += parts[2].at;
        keys += parts[2].at;
        n = parts[2].n;
        d = parts[2].d;
        keyed = parts[2].keyed;
    }
}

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

void file_list::store(const char* name, size_t len) {
    constexpr size_t block_size = size_t(1) << block_bits;
    if (blocks_.empty() || block_size - block_used_.back() < len + 1) {
        if (blocks_.size() > (uint32_t(-1) >> block_bits)) return;  // no handle left: the list is full
        std::unique_ptr<char[]> block(new char[block_size]);
        block_used_.push_back(0);
        try {
            blocks_.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            block_used_.pop_back();  // block frees itself
            throw;
        }
    }
    std::memcpy(blocks_.back().get() + block_used_.back(), name, len + 1);
    block_used_.back() += uint32_t(len + 1);
    ++count_;
    longest_ = std::max(longest_, len);
}

// The handles of the stored names, in the order they were read. Short of
// memory for them, the names of the last blocks go, half at a time.
void file_list::index_names() {
    for (;;) {
        if (count_ == 0) return;
        try {
            order_.reset(new uint32_t[size_t(count_)]);
            break;
        } catch (const std::bad_alloc&) {
            const size_t keep = blocks_.size() / 2;
            blocks_.resize(keep);
            block_used_.resize(keep);
            count_ = 0;
            longest_ = 0;
            for (size_t b = 0; b < keep; ++b)
                for (const char* p = blocks_[b].get(); p < blocks_[b].get() + block_used_[b]; p += std::strlen(p) + 1) {
                    ++count_;
                    longest_ = std::max(longest_, std::strlen(p));
                }
        }
    }
    size_t k = 0;
    for (size_t b = 0; b < blocks_.size(); ++b)
        for (uint32_t at = 0; at < block_used_[b]; at += uint32_t(std::strlen(blocks_[b].get() + at) + 1))
            order_[k++] = uint32_t(b << block_bits) | at;
}

void file_list::sort_names() {
    const auto name = [this](uint32_t h) { return at(h); };
    try {
        std::unique_ptr<uint8_t[]> keys(new uint8_t[size_t(count_)]);  // a byte a name
        sort_from(order_.get(), keys.get(), size_t(count_), 0, false, name);
    } catch (const std::bad_alloc&) {
        // No room for the folded bytes: compare the names themselves.
        std::sort(order_.get(), order_.get() + count_,
                  [&](uint32_t x, uint32_t y) { return name_before(name(x), name(y)); });
    }
}

// A name longer than the widest line is shown with a '~' for the
// characters it leaves out: at first where list_name puts it, moved along
// the name while that form is another name's already. The names of
// exactly the widest line's length that hold a '~' could look like such a
// form, so they take theirs first.
void file_list::choose_cuts() {
    if (longest_ <= widest_list_name) return;
    std::unordered_set<std::string> taken;
    for (int32_t i = 0; i < count_; ++i) {
        const char* name = (*this)[i];
        const size_t len = std::strlen(name);
        if (len == widest_list_name && std::strchr(name, '~')) taken.insert(name);
    }
    for (int32_t i = 0; i < count_; ++i) {
        const std::string name = (*this)[i];
        if (name.size() <= widest_list_name) continue;
        const std::string first = list_name(name.c_str());
        const size_t start = first.find('~');
        size_t chosen = start;
        // The '~' after 1 to widest_list_name - 2 characters, nearest first.
        for (size_t step = 0; step < 2 * widest_list_name; ++step) {
            const size_t at = step % 2 ? start - (step + 1) / 2 : start + step / 2;
            if (at < 1 || at > widest_list_name - 2) continue;
            if (!taken.count(cut_name(name, at))) {
                chosen = at;
                break;
            }
        }
        taken.insert(cut_name(name, chosen));
        cuts_.emplace_back(i, uint8_t(chosen));
    }
}

std::string file_list::shown(int32_t index) const {
    const char* name = (*this)[index];
    const auto cut = std::lower_bound(cuts_.begin(), cuts_.end(), std::make_pair(index, uint8_t(0)));
    if (cut == cuts_.end() || cut->first != index) return name;
    return cut_name(name, cut->second);
}

file_list::range file_list::beginning_with(const std::string& prefix) const {
    // Below, at or above the prefix, comparing a name's first characters.
    auto order = [&](int32_t index) {
        const auto* p = reinterpret_cast<const unsigned char*>((*this)[index]);
        for (size_t i = 0; i < prefix.size(); ++i) {
            const int c = fold[p[i]] - fold[uint8_t(prefix[i])];
            if (c != 0) return c;  // a name's end is below every character
        }
        return 0;
    };
    int32_t lo = 0, hi = count_;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (order(mid) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    int32_t end = lo, top = count_;
    while (end < top) {
        const int32_t mid = end + (top - end) / 2;
        if (order(mid) <= 0)
            end = mid + 1;
        else
            top = mid;
    }
    return {lo, end};
}

std::string cut_name(const std::string& name, size_t at, size_t cells) {
    if (name.size() <= cells) return name;
    const size_t end = cells - 1 - at;
    return name.substr(0, at) + '~' + name.substr(name.size() - end);
}

std::string list_name(const char* name, size_t cells) {
    const std::string whole(name);
    if (whole.size() <= cells) return whole;
    // The end takes half the cells after the '~', more when the extension
    // needs them, and leaves the start at least one.
    const size_t dot = whole.rfind('.');
    const size_t ext = dot == std::string::npos || dot == 0 ? 0 : whole.size() - dot;
    const size_t room = cells - 1;
    const size_t end = std::min(std::max(room / 2, ext), room - 1);
    return cut_name(whole, room - end, cells);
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
    search_tally tally;
    // Each name is matched as the folder is read and stored once, here.
    search_names(
        pattern,
        [&](const char* name, size_t len) {
            if (len > longest) return;  // would not fit the caller's field
            if (list.count_ == INT32_MAX) return;
            list.store(name, len);
        },
        &tally);
    list.control_names_ = tally.control_names;
    list.index_names();
    list.sort_names();
    try {
        list.choose_cuts();
    } catch (const std::bad_alloc&) {
        // Short of memory the long names keep the cuts chosen so far, the
        // rest their first form.
    }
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

int16_t free_file_list(file_list& list) {
    std::vector<std::unique_ptr<char[]>>().swap(list.blocks_);
    std::vector<uint32_t>().swap(list.block_used_);
    std::vector<std::pair<int32_t, uint8_t>>().swap(list.cuts_);
    list.order_.reset();
    list.count_ = 0;
    list.longest_ = 0;
    list.loaded_ = false;
    return 0;
}

namespace {

// The note on the key-help bar while files are left out of the list.
void show_left_out(size_t control_names) {
    const std::string note = control_names == 1 ? std::string("Not listed: 1 file with control characters in its name")
                                                : "Not listed: " + std::to_string(control_names) +
                                                      " files with control characters in their names";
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
    const bool note = list.control_names() > 0;
    std::vector<uint8_t> saved(size_t(box.cols() * selector_rows * 2));
    std::vector<uint8_t> saved_bar(note ? size_t(screen_cols * 2) : 0);
    gettext(box.left, selector_top, box.right, selector_bottom, saved.data());
    if (note) {
        gettext(1, note_row, screen_cols, note_row, saved_bar.data());
        show_left_out(list.control_names());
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
