// The terminal description read from the system's terminfo, through the
// terminal library's reader.
#include "terminal/posix/terminfo_reader.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace {

// The capabilities of the terminal set up last (setupterm).
class terminfo_source final : public capability_source {
public:
    const char* string(const char* name) const override {
        char* s = tigetstr(name);
        return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
    }
    bool flag(const char* name) const override { return tigetflag(name) > 0; }
    int number(const char* name) const override {
        const int n = tigetnum(name);
        return n >= 0 ? n : -1;
    }
};

}  // namespace

bool read_system_description(const char* type, terminal_description& out) {
    int status = 0;
    TERMINAL* saved = cur_term;
    if (setupterm(type, STDOUT_FILENO, &status) != OK) return false;
    out = describe_terminal(terminfo_source());
    del_curterm(cur_term);
    set_curterm(saved);
    return true;
}
