// The user's locale (locale.cpp in posix/ and win/).
#pragma once

namespace platform {

// Takes the user's locale for the character type only (numbers are always
// written with a full stop): the encoding the outcome lines are written in.
// On Windows that is the console's OEM code page, the bytes the console
// shows, not the ANSI one the user's locale would name.
void use_user_locale();

// Has the local time zone read once for the run instead of at every
// conversion between times, where the system would read it each time
// (POSIX without TZ: the zone stays the system's own). Nothing on Windows.
void read_time_zone_once();

}  // namespace platform
