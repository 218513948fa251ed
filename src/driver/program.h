// The run: start, the per-hotlap cycles, the end; and the run without the
// form (--sheet). Each step that touches a file hands back its step_result,
// gathered into the run's report for the lines after the run.
#pragma once
#include <cstdio>
#include <string>

#include "driver/options.h"
#include "driver/outcomes.h"
#include "driver/settings_file.h"
#include "record/form_record.h"

// The record a run starts with: the defaults, the path of the user's
// settings file in its field, the settings read over it
// (load_settings of the place), then the names from the command line.
// Returns what became of reading the settings.
step_result start_record(form_record& form, const form_names& names, const settings_place& settings);

// Paints the main screen and starts form_rec (start_record).
step_result program_start(const form_names& names, const settings_place& settings);

// Asks a yes/no prompt at column 5, row 21 and erases it with erase.
bool ask_yes_no(const char* prompt, const char* erase);

// How far the ZIP's packing is, at the prompt row (column 5, row 21) where
// the ZIP prompt stood: "Packing ZIP file ...  42%"; -1 erases it.
void show_packing_in_form(int percent);
// The same line for a run without the form, on err with a carriage return
// before it, so that each one stands over the last; -1 erases it.
void show_packing_on(std::FILE* err, int percent);

// What one cycle did: the outcomes of the steps it ran, in order, and
// whether the player asked for another hotlap.
struct cycle_result {
    bool another = false;
    run_report steps;
};

// One cycle: the form, then the sheet, archive and continue prompts.
cycle_result run_hotlap_cycle();

// Saves the settings (to the user's file, settings.path) and clears the
// screen for the closing message.
step_result program_end(const settings_place& settings);

// The run without the form: the record as the form would start and leave
// it (start_record, then form_as_offered), the Pitcard, the ZIP when zip is
// set. Never touches the screen and never saves the settings.
run_report run_sheet_only(const form_names& names, bool zip, const settings_place& settings);

extern const char* const closing_message;
// The last line in a console window made for the run alone, after which
// the program waits for a key: the window closes when the program ends.
extern const char* const close_window_prompt;
