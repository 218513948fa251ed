// The parts of the user's conventions and of the console window that are
// plain rules, the same on every system: how a path is shown, and when a
// console is a process's own.
#include <algorithm>

#include "platform/own_window.h"
#include "platform/conventions.h"

namespace platform {

std::string shown_path(const std::string& path, user_conventions as) {
    if (as != user_conventions::windows) return path;
    std::string shown = path;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

bool console_made_for(const std::vector<unsigned long>& attached, unsigned long own_id) {
    return !attached.empty() &&
           std::all_of(attached.begin(), attached.end(), [own_id](unsigned long id) { return id == own_id; });
}

}  // namespace platform
