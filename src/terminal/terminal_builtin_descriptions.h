// Terminal descriptions the program carries, for where the system has none
// (a container or a small system without a terminfo database, or a
// terminal newer than the database): xterm-256color, xterm, linux, screen,
// tmux-256color and vt220 under their own names, and one of an xterm-like
// terminal for any other. The system's own description, where there is
// one, comes first (terminal/posix/terminal_backend_probe.h chooses).
#pragma once
#include <string_view>

#include "terminal/terminal_description.h"

// The description carried for that terminal type, or null.
const capability_source* builtin_description(std::string_view type);

// What the screen needs of a terminal that takes xterm's sequences, as the
// terminals of today do: for a type whose description cannot be found.
const capability_source& xterm_like_description();
