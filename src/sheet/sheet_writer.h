// The sheet writer: the Pitcard beside the hotlap.
#pragma once
#include <string>

#include "platform/files.h"
#include "record/form_record.h"
#include "record/outcome.h"

// What one call of the writer did, handed on to the archive step.
struct sheet_outcome {
    // The Pitcard: done with its path, or failed with the path and why.
    step_result result;
    // The Pitcard's path derived from the hotlap (names_of_lap), the
    // system's own string, also when nothing was written; empty when the
    // hotlap's name cannot give one.
    std::string sheet_path;
    // True only when this call wrote the file at sheet_path.
    bool written = false;
    // The identity of the file written, for the archive to check that the
    // file it packs is that one.
    platform::file_id id;
    // Whether the setup file was read for the SETUP section (done), or
    // why the notice line stands there (absent: none named; failed).
    step_result setup;
};

// Writes the Pitcard for form beside the hotlap, at the path names_of_lap
// gives and with its heading. The new sheet goes
// into a temporary file in the same folder, is put on disk and then takes
// the sheet's name, so an old sheet is replaced whole or kept as it was.
// Refused, with nothing written: names that give no Pitcard (the refusal
// of names_of_lap); a hotlap that does not open as a regular file; a
// sheet that is the hotlap or the setup file under another name; a
// symbolic link, folder or other non-regular file at the sheet's name; an
// existing sheet the user may not write; an existing sheet with more than
// one name in a folder others may write (platform::second_name_refusal),
// which may be another user's name for one of the user's files.
sheet_outcome make_sheet(const form_record& form);

// The classic form under its classic name, for a reader who knows it: 0
// when the sheet was written, -1 when not. The program calls make_sheet,
// which says why.
int write_sheet(form_record form);
