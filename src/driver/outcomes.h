// What became of the files a run touched: every step's step_result, kept
// in the order the steps ran, and the lines that tell the player after the
// run (on the normal screen, or alone after --sheet).
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/settings_file.h"
#include "platform/conventions.h"
#include "record/outcome.h"

// The steps whose results are told.
enum class step_kind {
    settings_read,  // told when a settings file is there and cannot be read, or
                    // when the file read is not the one saved (starting values)
    sheet,          // the Pitcard, or the answer that asked for none (declined)
    archive,        // the ZIP
    settings_save,  // the settings file at the end of a form run
};

struct run_outcome {
    step_kind kind;
    step_result result;
    // For a Pitcard written: what became of its setup file (read, none
    // named, or why it could not be read and the notice line stands in the
    // SETUP section). A setup named and not read makes the outcome a failure.
    std::optional<step_result> setup = std::nullopt;
};

// A run's outcomes, in order. Built by value by the steps' callers.
using run_report = std::vector<run_outcome>;

// The line for one outcome, without its line end, in UTF-8 (every path,
// reason and detail is the system's own string), chosen by the result's
// kind. Empty when there is nothing to
// tell (no settings file yet, or the user's own read as it should be).
//   Pitcard written: LAPS/GP2MON.HTA
//   Pitcard written: LAPS/GP2MON.HTA (no setup given)
//   Pitcard written: LAPS/GP2MON.HTA (setup SETUPS/MON.CSA: No such file or directory)
//   Pitcard not written: LAPS/GP2MON.HTA: No such file or directory
//   No Pitcard made for LAPS/GP2MON.HLA (the answer was not Y)
//   ZIP written: GP2MON.ZIP (GP2MON.HLA, GP2MON.HTA)
//   Settings read: /usr/local/bin/pitcard.CFG (starting values)
//   Settings not read: /srv/games/pitcard.CFG: belongs to another user
//   Settings saved: /home/me/.config/pitcard/pitcard.CFG
//   Settings left as they were: /opt/pitcard.CFG (read-only)
// The path as the system's users write it (Windows: C:\LAPS\GP2MON.HTA).
std::string outcome_line(const run_outcome& outcome, platform::user_conventions as = platform::conventions);

// True for an outcome that counts as a failure of the run.
bool outcome_failed(const run_outcome& outcome);

// 0 when every step asked for did its work, 1 otherwise.
int exit_status(const run_report& report);

// Writes the lines in the locale's encoding: what was done on out, what
// failed on err (out is flushed first, so on one terminal they stand in the
// run's order).
void print_outcomes(const run_report& report, std::FILE* out, std::FILE* err);
