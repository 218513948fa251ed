#include "terminal/posix/terminal_backend_probe.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace {

// A terminal type for an error line: printable and short.
std::string shown_name(const char* name) {
    std::string out;
    for (const char* p = name; *p && out.size() < 40; ++p) out += (*p > 32 && *p < 127) ? *p : '?';
    return out;
}

}  // namespace

bool terminal_type_usable(const char* type, std::string& error) {
    if (!type || !*type) {
        error = "TERM is not set, so the terminal type is unknown";
        return false;
    }
    int status = 0;
    TERMINAL* saved = cur_term;
    if (setupterm(type, STDOUT_FILENO, &status) != OK) {
        error = status == -1 ? "no terminal descriptions (terminfo) found for TERM=" + shown_name(type)
                             : "unknown or unusable terminal type TERM=" + shown_name(type);
        return false;
    }
    const char* cup = tigetstr("cup");
    const bool can_address = cup != nullptr && cup != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    set_curterm(saved);
    if (!can_address) {
        error = "terminal type TERM=" + shown_name(type) + " cannot place the cursor";
        return false;
    }
    return true;
}


int margins_answer(const mode_report& r) {
    if (!r.dec_private || r.mode != margin_mode) return -1;
    // Set, reset or permanently set: the terminal knows the mode. Not
    // recognised (0) or permanently reset (4): no margins.
    return r.value >= 1 && r.value <= 3 ? 1 : 0;
}
