// What the program asks about a terminal before and after taking it.
// Before: which description to draw with, so that an unusable type ends in
// one clear line, not in garbage, and a type the system does not describe
// still gets the form. After: whether it really has what its description
// claims, where many terminals claim more than they do (xterm's left and
// right margins).
#pragma once
#include <string>

#include "terminal/key_decoder.h"
#include "terminal/terminal_description.h"

// The description the program draws with, and what the user should hear
// of it after the run.
struct chosen_description {
    terminal_description description;
    std::string note;  // empty, or one line for standard error after the run
};

// The system's description of the type first; where it has none, the one
// the program carries under that name, or else the xterm-like one (and a
// note that says so and how to get the terminal's own). False with the
// reason when there is no type, when it is "dumb" or "unknown" (terminals
// that cannot place the cursor, whether described or not), or when its
// description cannot place the cursor.
bool choose_terminal_description(const char* type, chosen_description& out, std::string& error);

// xterm's left and right margin mode, and the question whether a terminal
// has it (DECRQM). Many terminals take xterm's name and description
// without honouring its margins; there a line deleted inside a box would
// take the whole width with it. The answer (DECRPM) comes in with the keys.
constexpr int margin_mode = 69;
constexpr char margin_mode_query[] = "\x1b[?69$p";

// What a mode report says about the margins: -1 when it is not about
// them, 1 when they can be used, 0 when not.
int margins_answer(const mode_report& r);
