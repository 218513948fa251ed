/*
 * Settles which description the terminal is drawn with, and later reads its reply about margins.
 * The choice falls from the system's description to a carried one to the xterm-like one, and
 * whichever is found must still pass one shared cursor test.
 */
#include "terminal/posix/terminal_backend_probe.h"

#include <cstring>

#include "terminal/posix/terminfo_reader.h"
#include "terminal/terminal_builtin_descriptions.h"

namespace {

// A terminal type for an error line: printable and short.
std::string shown_name(const char* name) {
    std::string out;
    // Control bytes, spaces and bytes above 126 become '?', so an escape sequence in TERM cannot
    // act on the terminal when the message is printed.
    for (const char* p = name; *p && out.size() < 40; ++p) out += (*p > 32 && *p < 127) ? *p : '?';
    return out;
}

}  // namespace

bool choose_terminal_description(const char* type, chosen_description& out, std::string& error) {
    if (!type || !*type) {
        error = "TERM is not set, so the terminal type is unknown";
        return false;
    }
    out.note.clear();
    // Tried before the names below, so a "dumb" that the system describes skips that branch and
    // meets only the cursor test.
    if (read_system_description(type, out.description)) {
        // The system's own, as it is.
    } else if (std::strcmp(type, "dumb") == 0 || std::strcmp(type, "unknown") == 0) {
        error = "unknown or unusable terminal type TERM=" + shown_name(type);
        return false;
    } else if (const capability_source* carried = builtin_description(type)) {
        out.description = describe_terminal(*carried);
    } else {
        out.description = describe_terminal(xterm_like_description());
        out.note = "no description of the terminal type TERM=" + shown_name(type) +
                   " was found, so the screen was drawn as on an xterm; for the terminal's own, install its terminfo "
                   "description (on Debian, the package ncurses-term)";
    }
    // By now out is already filled, so its contents count only when the result is true.
    if (out.description.paint.cursor_address.empty()) {
        error = "terminal type TERM=" + shown_name(type) + " cannot place the cursor";
        return false;
    }
    return true;
}

int margins_answer(const mode_report& r) {
    // Without dec_private, 69 is a different mode's number.
    if (!r.dec_private || r.mode != margin_mode) return -1;
    // Set, reset or permanently set: the terminal knows the mode. Not
    // recognised (0) or permanently reset (4): no margins.
    return r.value >= 1 && r.value <= 3 ? 1 : 0;
}
