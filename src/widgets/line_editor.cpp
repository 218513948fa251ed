#include "widgets/line_editor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/conio.h"
#include "console/keys.h"
#include "dos/name_rules.h"
#include "dos/path_split.h"
#include "platform/conventions.h"
#include "widgets/ending_keys.h"
#include "widgets/file_selector.h"
#include "widgets/key_reader.h"

namespace {

constexpr size_t work_size = 128;    // the working copy, terminator included
constexpr size_t prefix_size = 80;   // the folder of a lookup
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

// A text split for a lookup: the folder the picked name goes behind, and
// the name and extension to look for there.
struct lookup_parts {
    std::string folder, name, ext;
    bool wildcard = false;
};

// Where the system has drives, a letter and a colon at the start ("C:*")
// name the drive the search looks in, so they stay in front of the picked
// name. Where it has none, they are characters of the path's first part
// like any others: of a folder's name in "C:laps/*", of the file name in
// "C:*". Either way the pattern searches where the text says, and the
// picked name behind the folder names the very file that was listed.
lookup_parts split_for_lookup(const char* text) {
    char drive[part_size], dir[part_size], name[part_size], ext[part_size];
    const int parts = fnsplit_n(text, drive, part_size, dir, part_size, name, part_size, ext, part_size);
    lookup_parts out;
    out.wildcard = parts & fn_wildcards;
    if ((parts & fn_directory) || platform::paths_have_drives) {
        out.folder = std::string(drive) + dir;
        out.name = name;
    } else {
        out.name = std::string(drive) + name;
    }
    out.ext = ext;
    return out;
}

// The search pattern and the prefix the picked name goes behind. False
// when either would have to be cut: a cut pattern searches elsewhere.
bool build_lookup(const file_lookup& lookup, const char* text, std::string& pattern, std::string& prefix) {
    const lookup_parts t = split_for_lookup(text);
    if (!t.wildcard) {
        // No pattern in the text: the lookup's own, in the folder the text
        // names (the current one when it names none), so the picked name
        // stays in that folder.
        prefix = t.folder;
        pattern = t.folder + lookup.pattern;
    } else {
        char default_ext[part_size] = "";
        fnsplit_n(lookup.pattern, nullptr, 0, nullptr, 0, nullptr, 0, default_ext, part_size);
        prefix = t.folder;
        pattern = t.folder + (t.name.empty() ? "*" : t.name) + (t.ext.empty() ? default_ext : t.ext);
    }
    return pattern.size() < pattern_size && prefix.size() < prefix_size;
}

struct field {
    int column, row, width;
    size_t limit;  // longest text the caller's buffer takes
    char text[work_size];
    int len = 0;
    int p = 0;
    bool insert = true;

    // While p is at or past the field's end the cursor stands on its last
    // cell.
    void place_cursor() const { gotoxy(column + std::min(p, width - 1), row); }

    // The cursor's shape tells the typing mode, while the cursor shows.
    void show_mode() const {
        if (console_screen().cursor_visible()) set_cursor(insert ? 'O' : 'B');
    }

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

    // A file name is used as the system will take it (settled_file_name):
    // without the quotes a pasted name comes in, and where the system drops
    // a name's trailing blanks and dots, without them.
    void settle_name() {
        const std::string name = settled_file_name(std::string_view(text, size_t(len)));
        if (name.size() == size_t(len)) return;  // settling only ever takes characters away
        std::memcpy(text, name.c_str(), name.size() + 1);
        len = int(name.size());
        p = std::min(p, len);
        repaint(true);
    }

    void remove_at(int at) {
        std::memmove(text + at, text + at + 1, size_t(len - at));  // the terminator moves too
        --len;
        repaint(true);
    }

    // No key ever cuts the text: past the field's end typing is ignored,
    // an insertion into a text that fills the field is refused, and
    // overwriting replaces one character (or appends at the text's end).
    void type(int c) {
        if (p >= width) return;
        if (insert) {
            if (len >= width || size_t(len) + 1 > limit) return;
            std::memmove(text + p + 1, text + p, size_t(len - p) + 1);  // the terminator moves too
            ++len;
        } else if (p == len) {
            if (size_t(len) + 1 > limit) return;
            text[++len] = 0;
        }
        text[p] = char(c);
        // On the last cell p stays, and typing there replaces the last
        // character in overwrite mode.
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
            // From past the field's end, one cell left of where the cursor
            // shows, so that every press moves it.
            if (p > 0) p = std::min(p, width - 1) - 1;
            if (p < 0) p = 0;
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
            show_mode();
            break;
        case key_ctrl_y:
            text[0] = 0;
            len = 0;
            p = 0;
            repaint(true);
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

int edit_buffer(int column, int row, char* text, size_t text_size, int width, int active_attr, int idle_attr,
                const file_lookup* lookup);

}  // namespace

int edit_field(int column, int row, std::string& caller_text, text_kind kind, size_t max_length, int width,
               int active_attr, int idle_attr, const file_lookup* lookup) {
    (void)kind;
    char text[work_size] = {};
    const size_t text_size = std::min(work_size, max_length + 1);
    std::memcpy(text, caller_text.data(), std::min(caller_text.size(), text_size - 1));
    const int key = edit_buffer(column, row, text, text_size, width, active_attr, idle_attr, lookup);
    caller_text = text;
    return key;
}

namespace {

int edit_buffer(int column, int row, char* text, size_t text_size, int width, int active_attr, int idle_attr,
                const file_lookup* lookup) {
    if (!text || text_size == 0) return key_esc;
    width = std::clamp(width, 1, int(work_size) - 1);

    field f{column, row, width, std::min(work_size, text_size) - 1, {}, 0, 0, true};
    const char* end = static_cast<const char*>(std::memchr(text, 0, text_size));
    size_t start_len = std::min(end ? size_t(end - text) : text_size - 1, f.limit);
    std::memcpy(f.text, text, start_len);
    f.text[start_len] = 0;
    f.len = int(start_len);
    // The cursor starts behind the text; on a text that fills or overflows
    // the field it is shown on the last cell.
    f.p = f.len;

    char original[work_size];
    std::memcpy(original, f.text, start_len + 1);

    gotoxy(column, row);
    textattr(active_attr);
    cprintf("%-*.*s", width, width, f.text);
    f.place_cursor();

    const char* shown = original;  // what the field shows when the edit ends
    int result = 0;
    // Keys that came before the field was drawn are its first keys, in
    // order: a paste, a script or a slow link sends them on purpose.
    while (!result) {
        const int key = read_key();
        bool want_lookup = false;
        const auto ending = ending_result(editor_ending_keys, key);
        if (lookup && (key == key_f2 || ending == accept)) f.settle_name();
        if (ending) {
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
        } else if (key == key_f1) {
            f.show_mode();  // the help box leaves the underline
        } else {
            f.edit(key);
        }
        if (!want_lookup) continue;

        std::string pattern, prefix;
        char picked[work_size] = "";
        const size_t room = std::min(longest_path, f.limit);
        if (build_lookup(*lookup, f.text, pattern, prefix) && prefix.size() < room) {
            // The prefix as typed, the name as the directory holds it. The
            // selector offers only names that fit behind the prefix; a path
            // that would not fit whole is refused, never cut into the name
            // of another file.
            const size_t plen = prefix.size();
            if (select_file(lookup->title, pattern.c_str(), picked, std::min(sizeof picked, room - plen + 1))) {
                const size_t nlen = strnlen(picked, sizeof picked);
                if (nlen > 0 && plen + nlen <= room) {
                    std::memcpy(text, prefix.data(), plen);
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
        textattr(active_attr);  // the selector leaves its own attribute and the underline
        f.show_mode();
        f.place_cursor();
    }

    // Whatever comes next finds the underline.
    f.insert = true;
    f.show_mode();

    gotoxy(column, row);
    textattr(idle_attr);
    cprintf("%-*.*s", width, width, shown);
    f.place_cursor();
    return result;
}

}  // namespace
