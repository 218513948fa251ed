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

// The errno value closest to a Windows error code (GetLastError), so that
// callers see the same errors on every system; EIO for the rest.
int errno_of(unsigned long windows_error);
// errno_of(GetLastError()).
int last_error();

}  // namespace platform::win
