#include "widgets/line_editor.h"

#include <algorithm>
#include <cstring>

#include "console/conio.h"
#include "console/keys.h"
#include "dos/path_split.h"
#include "widgets/ending_keys.h"
#include "widgets/file_selector.h"
#include "widgets/key_reader.h"

namespace {

constexpr size_t work_size = 128;    // the working copy, terminator included
constexpr size_t prefix_size = 80;   // drive and directory of a lookup
constexpr size_t pattern_size = 128;
constexpr size_t part_size = 128;    // each part of a split
constexpr size_t longest_path = 79;  // what the file-name fields hold

// The keys that end the edit: Esc keeps the text as it was, the others
// accept it.
constexpr int16_t cancel = 0, accept = 1;
constexpr ending_key editor_ending_keys[] = {
    {key_esc, cancel}, {key_tab, accept}, {key_enter, accept}, {key_f10, accept}, {key_up, accept}, {key_down, accept},
};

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
bool build_lookup(const file_lookup& lookup, const char* text, char* pattern, char* prefix) {
    pattern[0] = 0;
    prefix[0] = 0;
    char drive[part_size], dir[part_size], name[part_size], ext[part_size];
    int parts = fnsplit_n(text, drive, part_size, dir, part_size, name, part_size, ext, part_size);
    if (!(parts & fn_wildcards)) return append(pattern, pattern_size, lookup.pattern);
    char default_ext[part_size] = "";
    fnsplit_n(lookup.pattern, nullptr, 0, nullptr, 0, nullptr, 0, default_ext, part_size);
    bool fits = true;
    if (parts & fn_drive) fits = append(pattern, pattern_size, drive) && append(prefix, prefix_size, drive);
    if (fits && (parts & fn_directory))
        fits = append(pattern, pattern_size, dir) && append(prefix, prefix_size, dir);
    if (fits) fits = append(pattern, pattern_size, (parts & fn_filename) ? name : "*");
    if (fits) fits = append(pattern, pattern_size, (parts & fn_extension) ? ext : default_ext);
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

    // The keys that move the cursor, switch the mode, delete and type.
    void edit(int key) {
        switch (key) {
        case key_backspace:
            if (p > 0) {
                --p;
                remove_at(p);
            }
            break;
        case key_home:
            p = 0;
            place_cursor();
            break;
        case key_left:
            if (p > 0) --p;
            place_cursor();
            break;
        case key_right:
            if (p < width - 1 && p < len) ++p;
            place_cursor();
            break;
        case key_end:
            p = std::min(len, width - 1);
            place_cursor();
            break;
        case key_ins:
            insert = !insert;
            break;
        case key_del:
            if (p < len) remove_at(p);
            break;
        default:
            if (key >= 32 && key <= 255) type(key);
            break;
        }
    }
};

}  // namespace

int edit_field(int column, int row, char* text, size_t text_size, int width, int active_attr, int idle_attr,
               const file_lookup* lookup) {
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

    const char* shown = original;  // what the field shows when the edit ends
    int result = 0;
    while (!result) {
        const int key = read_key();
        bool want_lookup = false;
        if (auto ending = ending_result(editor_ending_keys, key)) {
            // A wildcard in the name or extension asks for a lookup first.
            want_lookup = *ending == accept && lookup && has_wildcard(f.text);
            if (!want_lookup) {
                if (*ending == accept) {
                    std::memcpy(text, f.text, size_t(f.len) + 1);
                    shown = f.text;
                }
                result = key;
                continue;
            }
        } else if (key == key_f2) {
            want_lookup = lookup != nullptr;
        } else {
            f.edit(key);
        }
        if (!want_lookup) continue;

        char pattern[pattern_size], prefix[prefix_size], picked[work_size] = "";
        const size_t room = std::min(longest_path, f.limit);
        if (build_lookup(*lookup, f.text, pattern, prefix) && std::strlen(prefix) < room) {
            // The prefix as typed, the name as the directory holds it. The
            // selector offers only names that fit behind the prefix; a path
            // that would not fit whole is refused, never cut into the name
            // of another file.
            const size_t plen = std::strlen(prefix);
            if (select_file(lookup->title, pattern, picked, std::min(sizeof picked, room - plen + 1))) {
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
