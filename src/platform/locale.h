// The user's locale (locale.cpp in posix/ and win/).
#pragma once

namespace platform {

// Takes the user's locale for the character type only (numbers are always
// written with a full stop): the encoding the outcome lines are written in.
// On Windows that is the console's OEM code page, the bytes the console
// shows, not the ANSI one the user's locale would name.
void use_user_locale();

}  // namespace platform
