// A terminfo string with its parameters put in: the description's
// language of %p1, %d, %i, %{n}, arithmetic and %? %t %e %; done here, so
// that the painter needs no terminal library and is the same on every
// system. It gives the bytes the screen library's tiparm gives for the
// same string and numbers.
#pragma once
#include <string>
#include <string_view>

// Appends format with p1 and p2 (and 0 for the higher parameters) put in.
// An empty format appends nothing. A string the language cannot read is
// expanded as far as it can be: an operand missing from the stack is 0.
void append_params(std::string& out, std::string_view format, int p1, int p2 = 0);
