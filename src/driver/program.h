// The run: start, the per-hotlap cycles, the end.
#pragma once
#include <string>

// Paints the main screen, loads the settings from settings_path, takes the
// hotlap (argv[1]) and setup (argv[2]) names.
void program_start(int argc, char** argv, const std::string& settings_path);

// Asks a yes/no prompt at column 5, row 21 and erases it with erase.
bool ask_yes_no(const char* prompt, const char* erase);

// One cycle: the form, then the sheet, archive and continue prompts.
// Returns true when the user asked for another hotlap.
bool run_hotlap_cycle();

// Saves the settings and clears the screen for the closing message.
void program_end(const std::string& settings_path);

extern const char* const closing_message;
