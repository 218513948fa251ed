// What the program asks about a terminal before and after taking it.
// Before: whether the terminal type is known and usable, so that an
// unknown or unusable type ends in one clear line, not in garbage. After:
// whether it really has what its description claims, where many
// terminals claim more than they do (xterm's left and right margins).
// Apart from the backend because the terminal description header claims
// names (key_f1, key_up ...) that the program's key codes use.
#pragma once
#include <string>

#include "terminal/key_decoder.h"

// True when the type is known and can place the cursor; otherwise false
// with the reason.
bool terminal_type_usable(const char* type, std::string& error);

// xterm's left and right margin mode, and the question whether a terminal
// has it (DECRQM). Many terminals take xterm's name and description
// without honouring its margins; there a line deleted inside a box would
// take the whole width with it. The answer (DECRPM) comes in with the keys.
constexpr int margin_mode = 69;
constexpr char margin_mode_query[] = "\x1b[?69$p";

// What a mode report says about the margins: -1 when it is not about
// them, 1 when they can be used, 0 when not.
int margins_answer(const mode_report& r);
