#include "widgets/line_editor.h"

#include <algorithm>
#include <cstring>

#include "console/conio.h"
#include "widgets/file_selector.h"
#include "widgets/key_reader.h"
#include "console/keys.h"
#include "dos/path_split.h"

namespace {

constexpr size_t work_size = 128;    // the working copy, terminator included
constexpr size_t prefix_size = 80;   // drive and directory of a lookup
constexpr size_t pattern_size = 128;
constexpr size_t part_size = 128;    // each part of a split
constexpr size_t longest_path = 79;  // what the file-name fields hold

struct file_row {
    int row;
    const char* title;
    const char* extension;
    const char* pattern;
};

constexpr file_row file_rows[] = {
    {4, "Hotlap Files", ".HL?", "*.HL?"},
    {5, "Setup Files", ".CS?", "*.CS?"},
};

const file_row* file_row_for(int row) {
    for (const file_row& r : file_rows)
        if (r.row == row) return &r;
    return nullptr;
}

bool has_wildcard(const char* text) {
    return fnsplit_n(text, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0) & fn_wildcards;
}

// Appends text to out (of size bytes); false when it does not fit whole.
bool append(char* out, size_t size, const char* text) {
    size_t have = std::strlen(out), add = std::strlen(text);
    if (have + add >= size) return false;
    std::memcpy(out + have, text, add + 1);
    return true;
}

// The search pattern and the prefix the picked name goes behind. False
// when either would have to be cut: a cut pattern searches elsewhere.
bool build_lookup(const file_row& fr, const char* text, char* pattern, char* prefix) {
    pattern[0] = 0;
    prefix[0] = 0;
    char drive[part_size], dir[part_size], name[part_size], ext[part_size];
    int parts = fnsplit_n(text, drive, part_size, dir, part_size, name, part_size, ext, part_size);
    if (!(parts & fn_wildcards)) return append(pattern, pattern_size, fr.pattern);
    bool fits = true;
    if (parts & fn_drive) fits = append(pattern, pattern_size, drive) && append(prefix, prefix_size, drive);
    if (fits && (parts & fn_directory))
        fits = append(pattern, pattern_size, dir) && append(prefix, prefix_size, dir);
    if (fits) fits = append(pattern, pattern_size, (parts & fn_filename) ? name : "*");
    if (fits) fits = append(pattern, pattern_size, (parts & fn_extension) ? ext : fr.extension);
    return fits;
}

struct field {
    int column, row, width;
    size_t limit;  // longest text the caller's buffer takes
    char text[work_size];
    int len = 0;
    int p = 0;
    bool insert = true;

    void place_cursor() const { gotoxy(column + p, row); }

    // Writes the text into the field's cells; a text longer than the field
    // shows its first width characters, so nothing spills past the field.
    void repaint(bool pad) const {
        gotoxy(column, row);
        if (len > width)
            cprintf("%-*.*s", width, width, text);
        else if (pad)
            cprintf("%-*s", width, text);
        else
            cprintf("%s", text);
        place_cursor();
    }

    void remove_at(int at) {
        std::memmove(text + at, text + at + 1, size_t(len - at));  // the terminator moves too
        --len;
        repaint(true);
    }

    void type(int c) {
        if (p >= width) return;
        char next[work_size];
        int n;
        if (insert) {
            // On the last cell the rest is dropped, so the text ends there;
            // elsewhere a full field refuses the character rather than lose
            // the one at its end.
            int keep = p == width - 1 ? p : len;
            if (keep >= width) return;
            std::memcpy(next, text, size_t(p));
            next[p] = char(c);
            std::memcpy(next + p + 1, text + p, size_t(keep - p));
            n = keep + 1;
        } else {
            std::memcpy(next, text, size_t(len));
            next[p] = char(c);
            n = std::max(len, p + 1);
        }
        if (size_t(n) > limit) return;
        std::memcpy(text, next, size_t(n));
        text[n] = 0;
        len = n;
        if (p < width - 1) ++p;
        repaint(false);
    }
};

}  // namespace

int edit_field(int column, int row, char* text, size_t text_size, int width, int active_attr, int idle_attr) {
    if (!text || text_size == 0) return key_esc;
    width = std::clamp(width, 1, int(work_size) - 1);

    field f{column, row, width, std::min(work_size, text_size) - 1, {}, 0, 0, true};
    const char* end = static_cast<const char*>(std::memchr(text, 0, text_size));
    size_t start_len = std::min(end ? size_t(end - text) : text_size - 1, f.limit);
    std::memcpy(f.text, text, start_len);
    f.text[start_len] = 0;
    f.len = int(start_len);
    // A text that fills or overflows the field starts with the cursor on
    // the last cell, where End would put it.
    f.p = std::min(f.len, width - 1);

    char original[work_size];
    std::memcpy(original, f.text, start_len + 1);

    gotoxy(column, row);
    textattr(active_attr);
    cprintf("%-*.*s", width, width, f.text);
    f.place_cursor();

    // Keys typed while the field was drawn are dropped unread, both halves
    // of an extended key alike.
    while (kbhit()) getch();

    const file_row* fr = file_row_for(row);
    const char* shown = original;  // what the field shows when the edit ends
    int result = 0;
    while (!result) {
        int key = read_key();
        bool lookup = false;
        switch (key) {
        case key_backspace:
            if (f.p > 0) {
                --f.p;
                f.remove_at(f.p);
            }
            break;
        case key_tab:
        case key_enter:
        case key_f10:
        case key_up:
        case key_down:
            if (fr && has_wildcard(f.text)) {
                lookup = true;
                break;
            }
            std::memcpy(text, f.text, size_t(f.len) + 1);
            shown = f.text;
            result = key;
            break;
        case key_esc:
            result = key;
            break;
        case key_f2:
            lookup = fr != nullptr;
            break;
        case key_home:
            f.p = 0;
            f.place_cursor();
            break;
        case key_left:
            if (f.p > 0) --f.p;
            f.place_cursor();
            break;
        case key_right:
            if (f.p < width - 1 && f.p < f.len) ++f.p;
            f.place_cursor();
            break;
        case key_end:
            f.p = std::min(f.len, width - 1);
            f.place_cursor();
            break;
        case key_ins:
            f.insert = !f.insert;
            break;
        case key_del:
            if (f.p < f.len) f.remove_at(f.p);
            break;
        default:
            if (key >= 32 && key <= 255) f.type(key);
            break;
        }
        if (!lookup) continue;

        char pattern[pattern_size], prefix[prefix_size], picked[work_size] = "";
        const size_t room = std::min(longest_path, f.limit);
        if (build_lookup(*fr, f.text, pattern, prefix) && std::strlen(prefix) < room) {
            // The prefix as typed, the name as the directory holds it. The
            // selector offers only names that fit behind the prefix; a path
            // that would not fit whole is refused, never cut into the name
            // of another file.
            const size_t plen = std::strlen(prefix);
            if (select_file(fr->title, pattern, picked, std::min(sizeof picked, room - plen + 1))) {
                const size_t nlen = strnlen(picked, sizeof picked);
                if (nlen > 0 && plen + nlen <= room) {
                    std::memcpy(text, prefix, plen);
                    std::memcpy(text + plen, picked, nlen);
                    text[plen + nlen] = 0;
                    gotoxy(column, row);
                    textattr(active_attr);
                    cprintf("%-*.*s", width, width, text);
                    shown = text;
                    result = key;
                    break;
                }
            }
        }
        textattr(active_attr);  // the selector leaves its own attribute
        f.place_cursor();
    }

    gotoxy(column, row);
    textattr(idle_attr);
    cprintf("%-*.*s", width, width, shown);
    f.place_cursor();
    return result;
}
