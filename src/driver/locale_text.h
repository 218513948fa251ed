// Text between the program and the user: names arrive from the command line
// as UTF-8 (as names on disk are), and the lines after a run leave in the
// encoding of the user's locale.
#pragma once
#include <string>

#include "dos/cp437.h"  // decode_utf8_at

// A UTF-8 text in the encoding of the current C locale (LC_CTYPE): itself
// in a UTF-8 locale; elsewhere each character the locale cannot write, and
// each byte that is not UTF-8, becomes '?'.
std::string to_locale_encoding(const std::string& utf8);
