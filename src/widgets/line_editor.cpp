#include "widgets/line_editor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/keys.h"
#include "dos/cp437.h"
#include "dos/name_rules.h"
#include "dos/path_split.h"
#include "platform/conventions.h"
#include "widgets/ending_keys.h"
#include "widgets/file_selector.h"
#include "widgets/key_reader.h"

namespace {

// The keys that end the edit: Esc keeps the text as it was, the others
// accept it.
constexpr int16_t cancel = 0, accept = 1;
constexpr ending_key editor_ending_keys[] = {
    {key_esc, cancel}, {key_tab, accept}, {key_enter, accept}, {key_f10, accept}, {key_up, accept}, {key_down, accept},
};

// The parts of a split, each as long as the text needs.
struct split_parts {
    std::string drive, dir, name, ext;
    int bits = 0;
};

split_parts split(const std::string& text) {
    const size_t size = text.size() + 1;
    std::vector<char> drive(size), dir(size), name(size), ext(size);
    split_parts out;
    out.bits = fnsplit_n(text.c_str(), drive.data(), size, dir.data(), size, name.data(), size, ext.data(), size);
    out.drive = drive.data();
    out.dir = dir.data();
    out.name = name.data();
    out.ext = ext.data();
    return out;
}

bool has_wildcard(const std::string& text) { return split(text).bits & fn_wildcards; }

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
lookup_parts split_for_lookup(const std::string& text) {
    const split_parts parts = split(text);
    lookup_parts out;
    out.wildcard = parts.bits & fn_wildcards;
    if ((parts.bits & fn_directory) || platform::paths_have_drives) {
        out.folder = parts.drive + parts.dir;
        out.name = parts.name;
    } else {
        out.name = parts.drive + parts.name;
    }
    out.ext = parts.ext;
    return out;
}

// The search pattern and the prefix the picked name goes behind.
void build_lookup(const file_lookup& lookup, const std::string& text, std::string& pattern, std::string& prefix) {
    const lookup_parts t = split_for_lookup(text);
    prefix = t.folder;
    if (!t.wildcard) {
        // No pattern in the text: the lookup's own, in the folder the text
        // names (the current one when it names none), so the picked name
        // stays in that folder.
        pattern = t.folder + lookup.pattern;
    } else {
        const std::string default_ext = split(lookup.pattern).ext;
        pattern = t.folder + (t.name.empty() ? "*" : t.name) + (t.ext.empty() ? default_ext : t.ext);
    }
}

// The marks in a field's first and last cells while text stands beyond
// that edge.
constexpr char more_before = char(174);  // «
constexpr char more_after = char(175);   // »

// The text being edited, one character an entry (a character's bytes: one
// for a code page 437 text, its UTF-8 sequence or a lone byte for a file
// name), so that every key steps over whole characters.
struct field {
    int column, row, width;
    text_kind kind;
    size_t max_length;  // bytes the text may hold
    std::vector<std::string> chars;
    size_t bytes = 0;  // of all of chars
    size_t p = 0;      // the cursor: the character it stands on, chars.size() behind the text
    size_t first = 0;  // the character in the field's first cell
    bool insert = true;

    field(int column_, int row_, int width_, text_kind kind_, size_t max_length_)
        : column(column_), row(row_), width(width_), kind(kind_), max_length(max_length_) {}

    void set(const std::string& text) {
        chars.clear();
        for (size_t i = 0; i < text.size();) {
            const size_t n = kind == text_kind::file_name ? name_char_length(text, i) : 1;
            chars.push_back(text.substr(i, n));
            i += n;
        }
        bytes = text.size();
        p = std::min(p, chars.size());
    }

    std::string text() const {
        std::string out;
        out.reserve(bytes);
        for (const std::string& c : chars) out += c;
        return out;
    }

    size_t length() const { return chars.size(); }

    // The marks take a cell only where the field has room for them beside
    // the cursor.
    bool marks() const { return width >= 3; }
    bool mark_before(size_t from) const { return marks() && from > 0; }
    bool mark_after(size_t from) const { return marks() && from + size_t(width) < length(); }

    // Moves the field's window over the text so that the cursor stands on
    // a cell of its own, never under a mark: a text shorter than the field
    // shows from its start; a longer one keeps its window until the cursor
    // would leave it, and fills the field where a deletion left it short.
    void follow_cursor() {
        const size_t w = size_t(width);
        if (length() < w) {
            first = 0;
            return;
        }
        first = std::min(first, length() + 1 - w);
        // Before the window: the cursor goes beside the start mark.
        if (p < first + (mark_before(first) ? 1 : 0)) first = p == 0 || !marks() ? p : p - 1;
        if (p >= first + w - (mark_after(first) ? 1 : 0)) {
            // Behind or on the last character the window ends at the text's
            // end; elsewhere the cursor stands beside the end mark.
            first = !marks() || p + 1 >= length() ? p + 1 - w : p + 2 - w;
        }
    }

    // The cell a character shows as.
    char shown(size_t i) const {
        if (kind == text_kind::free_text) return chars[i][0];
        return shown_name(system_path(chars[i])).str()[0];
    }

    // The field's cells for the window from first: the characters, blanks
    // behind the text, and the marks.
    std::string cells(size_t from) const {
        std::string out(size_t(width), ' ');
        for (size_t i = 0; i < out.size() && from + i < length(); ++i) out[i] = shown(from + i);
        if (mark_before(from)) out.front() = more_before;
        if (mark_after(from)) out.back() = more_after;
        return out;
    }

    void place_cursor() const { gotoxy(column + int(p - first), row); }

    // The cursor's shape tells the typing mode, while the cursor shows.
    void show_mode() const {
        if (console_screen().cursor_visible()) set_cursor(insert ? 'O' : 'B');
    }

    // Writes the field's cells (the current attribute) and puts the cursor.
    void repaint() {
        follow_cursor();
        gotoxy(column, row);
        cprintf("%s", cells(first).c_str());
        place_cursor();
    }

    // A file name is used as the system will take it (settled_file_name):
    // without the quotes a pasted name comes in, and where the system drops
    // a name's trailing blanks and dots, without them.
    void settle_name() {
        const std::string now = text();
        const std::string name = settled_file_name(now);
        if (name == now) return;
        set(name);
        repaint();
    }

    // What a key types into this kind of text: the bytes of each character
    // it writes, or none when the text cannot hold it.
    std::vector<std::string> typed(int key) const {
        std::vector<std::string> out;
        if (kind == text_kind::free_text) {
            if (key >= 32 && key <= 255) {
                out.emplace_back(1, char(key));
            } else if (is_unicode_key(key)) {
                for (char c : nearest_cp437(key_code_point(key))) out.emplace_back(1, c);
            }
        } else if (key >= 32 && key <= 255) {
            const char byte[2] = {char(key), 0};
            out.push_back(cp437_to_utf8(byte));
        } else if (is_unicode_key(key)) {
            std::string c;
            append_utf8(c, key_code_point(key));
            out.push_back(c);
        }
        return out;
    }

    // Typing one character: inserted before the cursor, or in overwrite
    // mode in place of the one under it (appended at the text's end).
    // False, with nothing changed, when the text would pass its longest.
    bool put(const std::string& c) {
        if (insert || p == length()) {
            if (bytes + c.size() > max_length) return false;
            chars.insert(chars.begin() + ptrdiff_t(p), c);
            bytes += c.size();
        } else {
            if (bytes - chars[p].size() + c.size() > max_length) return false;
            bytes = bytes - chars[p].size() + c.size();
            chars[p] = c;
        }
        ++p;
        return true;
    }

    // A key that types: all its characters go in, or none and the bell
    // rings (a character the text cannot hold, or a text at its longest).
    void type(int key) {
        const std::vector<std::string> cs = typed(key);
        const auto before = chars;
        const size_t before_bytes = bytes, before_p = p;
        bool ok = !cs.empty();
        for (const std::string& c : cs) ok = ok && put(c);
        if (!ok) {
            chars = before;
            bytes = before_bytes;
            p = before_p;
            ring_bell();
            return;
        }
        repaint();
    }

    void remove_at(size_t at) {
        bytes -= chars[at].size();
        chars.erase(chars.begin() + ptrdiff_t(at));
        if (kind == text_kind::file_name) step_afresh();
        repaint();
    }

    // In a file name the bytes a deletion brings together may make one
    // character now (a lone lead byte, then the bytes it lacked): the text
    // is stepped over afresh, the cursor on the character that holds the
    // byte it stood on.
    void step_afresh() {
        size_t at = 0;
        for (size_t i = 0; i < p; ++i) at += chars[i].size();
        set(text());
        size_t start = 0;
        for (p = 0; p < length() && start + chars[p].size() <= at; ++p) start += chars[p].size();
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
            repaint();
            break;
        case key_left:
            if (p > 0) --p;
            repaint();
            break;
        case key_right:
            if (p < length()) ++p;
            repaint();
            break;
        case key_end:
            p = length();
            repaint();
            break;
        case key_ins:
            insert = !insert;
            show_mode();
            break;
        case key_ctrl_y:
            chars.clear();
            bytes = 0;
            p = 0;
            repaint();
            break;
        case key_del:
            if (p < length()) remove_at(p);
            break;
        default:
            if ((key >= 32 && key <= 255) || is_unicode_key(key)) type(key);
            break;
        }
    }

    // The field as it stands when no edit is under way: the text from its
    // start, the end mark where it is longer than the field.
    void paint_from_start(const std::string& text, int attr) {
        set(text);
        textattr(attr);
        gotoxy(column, row);
        cprintf("%s", cells(0).c_str());
    }
};

}  // namespace

int edit_field(int column, int row, std::string& text, text_kind kind, size_t max_length, int width, int active_attr,
               int idle_attr, const file_lookup* lookup) {
    width = std::clamp(width, 1, 80);
    field f(column, row, width, kind, max_length);
    // A text given longer than it may grow is edited whole; it can only
    // become shorter.
    f.set(text);
    // The cursor starts behind the text.
    f.p = f.length();
    textattr(active_attr);
    f.repaint();

    std::string shown = text;  // what the field shows when the edit ends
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
            want_lookup = *ending == accept && lookup && has_wildcard(f.text());
            if (!want_lookup) {
                if (*ending == accept) {
                    text = f.text();
                    shown = text;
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
        build_lookup(*lookup, f.text(), pattern, prefix);
        if (prefix.size() < max_length) {
            // The prefix as typed, the name as the directory holds it. The
            // selector offers only names that fit behind the prefix; a path
            // that would not fit whole is refused, never cut into the name
            // of another file.
            const size_t room = std::min(max_length - prefix.size(), longest_listed_name);
            std::vector<char> picked(room + 1, 0);
            if (select_file(lookup->title, pattern.c_str(), picked.data(), picked.size())) {
                const std::string name = picked.data();
                if (!name.empty() && prefix.size() + name.size() <= max_length) {
                    text = prefix + name;
                    shown = text;
                    result = key;
                    break;
                }
            }
        } else {
            ring_bell();  // the folder alone is as long as the text may be: nothing fits behind it
        }
        textattr(active_attr);  // the selector leaves its own attribute and the underline
        f.show_mode();
        f.place_cursor();
    }

    // Whatever comes next finds the underline.
    f.insert = true;
    f.show_mode();

    // The idle field shows the text from its start; the cursor stays on the
    // cell where the edit left it.
    const int cursor_cell = int(f.p - f.first);
    f.paint_from_start(shown, idle_attr);
    gotoxy(column + cursor_cell, row);
    return result;
}
