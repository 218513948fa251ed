// UTF-8 inside the program, UTF-16 at every Windows call: the two
// conversions, and the errors of Windows calls in the seam's terms.
#pragma once
#include <string>

namespace platform::win {

// The UTF-16 form of a UTF-8 text (invalid bytes become U+FFFD).
std::wstring wide(const std::string& utf8);
// The UTF-8 form of a UTF-16 text (a lone surrogate becomes U+FFFD).
std::string narrow(const std::wstring& utf16);
std::string narrow(const wchar_t* utf16);

// A path's UTF-16 form for the system's calls. A path too long for the old
// limit of 260 characters (folders 248) is given as the full path behind
// the prefix \\?\, which takes any length (the program's manifest says so
// too, where Windows lets it); a path with that prefix already gets `\`
// between its folders, as the prefix asks for. Others as wide() gives them.
std::wstring wide_path(const std::string& utf8);

// The error number of a Windows error code (GetLastError): the errno value
// where one means the same, so that callers see the same errors on every
// system (a missing file is ENOENT), otherwise the code itself as
// windows_error, whose words error_text takes from the system.
int errno_of(unsigned long windows_error);
// The error number that carries a Windows code unchanged, and the code an
// error number carries (0 for any other number).
int windows_error(unsigned long code);
unsigned long windows_code_of(int error);
// The words for a Windows code: the program's own for those a player meets
// (a file held open by another program, a name Windows does not take, a
// network path out of reach, access denied), the system's message table
// for the rest, never an empty text.
std::string windows_error_text(unsigned long code);
// errno_of(GetLastError()).
int last_error();

}  // namespace platform::win
