// The archive step: hotlap and sheet packed into a ZIP.
#pragma once
#include <cstddef>
#include <functional>

#include "record/form_record.h"
#include "record/outcome.h"
#include "sheet/sheet_writer.h"

// How the archive step runs beside other runs and the player.
struct archive_options {
    // How long another run writing the same archive is waited for before
    // the step gives up and says so.
    unsigned lock_wait_ms = 30000;
    // Told how far the packing is, 0 to 100, once it has taken longer than
    // progress_after_ms, and -1 when it is over after that (to take the
    // display away). Empty: nobody is told.
    std::function<void(int percent)> progress;
    unsigned progress_after_ms = 500;
};

// Packs form.hotlap_file and, when the sheet writer wrote it in this cycle,
// its sheet into the archive archive_name gives, in the current folder;
// an archive of that name keeps its other entries, and entries of the same
// names are replaced. Each file goes in under its bare name with its
// modification time (held to the years a ZIP can hold, 1980 to 2107),
// read from the file opened and checked once: the hotlap
// when it is a regular file; the sheet only when it is the very file the
// writer wrote (no symbolic link followed, the same identity).
// The archive's and the entries' names are those of names_of_lap; a
// hotlap name that gives no Pitcard makes no archive.
//
// All or nothing: done, with detail listing the entries, "GP2MON.HLA,
// GP2MON.HTA", when both went in. Otherwise no archive is made and an old
// one stays exactly as it was, and the reason names the part that could
// not go in and why ("Pitcard LAP.HTA: not written"), or why the archive
// could not be written: a symbolic link, folder or other non-regular file
// at its name, an existing archive the user may not write, one with more
// than one name in a folder others may write (neither read nor written:
// another user may have made that name for a file of the user's), a damaged one,
// a write that failed, another run that kept it longer than
// options.lock_wait_ms, or an ending signal that came while it was packed
// (which then ends the program as the step returns).
//
// Runs updating one archive take turns: from reading the old archive to
// renaming the new one over it each holds a lock on the old one, and one
// whose archive was replaced while it waited starts again from the new
// one, so every run's entries stay. The new archive is written beside the
// old into a file without a name where the system can make one, named
// ("GP2MON.ZIP.new-PID-N") only for the rename; elsewhere into a file of
// that name from the start, and those that killed runs left are removed.
//
// Each entry is deflated at level 6, or stored when deflate would not make
// it smaller, and carries its file's permission bits. A file changed while
// it was packed (its size or change time no longer those checked) makes no
// archive: "hotlap LAP.HLA: changed while it was packed".
step_result zip_hotlap(const form_record& form, const sheet_outcome& sheet, const archive_options& options = {});
