// The terminal's signal handling: a signal that ends the program hands the
// terminal back first, a suspension hands it back and takes it again, and
// a resize or a return from a stop wakes the key wait so the screen is
// painted again. The handlers know nothing of files; steps that must not be
// cut short hold the signals back themselves (platform::deferred_signals).
#pragma once
#include <termios.h>

#include <cstddef>
#include <string>

// What the handlers write and set, prepared before they are installed.
struct signal_plan {
    struct termios shell_modes {};    // as found: set again on every way out
    struct termios program_modes {};  // as the program runs the terminal
    std::string hand_back;            // hand_back_sequence
    std::string screen_enter;         // the alternate screen, after a suspension
    std::string keypad_on;            // and the keypad mode, after any stop
};

// Before the screen library takes the terminal (it installs handlers of
// its own): remembers every disposition as found and makes the pipe that
// wakes the key wait. False with the reason when that cannot be done.
// From here until start_signal_handling the signals wait.
bool prepare_signal_handling(std::string& error);

// Installs the handlers with what they need. From here on, every signal
// that would end the program hands the terminal back first.
void start_signal_handling(const signal_plan& plan);

// The dispositions as found again, and no more handing back from a
// handler: the terminal is being handed back the ordinary way. From here
// until end_signal_handling the signals wait.
void stop_signal_handling();

// Writes the bytes to the terminal (standard output), waiting in poll
// while it takes them slowly, also where its descriptor is non-blocking:
// all of them, or with limit_ms of 0 or more what it takes within that
// while; an error such as a hangup stops it. Async-signal-safe: the
// handlers write with it too.
void write_waiting(const char* data, size_t size, int limit_ms);

// Lets the signals come again as they would have, and closes the wake-up
// pipe (after stop_signal_handling, also when the terminal could not be
// taken after prepare_signal_handling).
void end_signal_handling();

// Readable once a resize or a return from a stop has happened.
int signal_wake_fd();

// Takes the wake-ups that came; true when there was any, so the screen
// must be painted again from scratch.
bool take_signal_wakeups();
