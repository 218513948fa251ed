// The archive step: hotlap and sheet packed into a ZIP.
#pragma once
#include <cstddef>

#include "record/form_record.h"
#include "record/outcome.h"
#include "sheet/sheet_writer.h"

// Packs form.hotlap_file and, when the sheet writer wrote it in this cycle,
// its sheet into the archive archive_name gives, in the current folder;
// an archive of that name keeps its other entries, and entries of the same
// names are replaced. Each file goes in under its bare name with its
// modification time, read from the file opened and checked once: the
// hotlap when it is a regular file; the sheet only when it is the very
// file the writer wrote (no symbolic link followed, the same identity).
// A hotlap name that cannot be a lap's (lap_name_refusal) makes no archive.
//
// The result names the archive: done when both went in; failed with the
// reason when either was left out (detail then lists what the archive
// holds of the two, empty when no archive was written) or when the archive
// could not be written (a symbolic link, folder or other non-regular file
// at its name, an existing archive the user may not write, a damaged one,
// a write that failed), in which case an old archive stays as it was and
// no temporary file is left. detail lists the entries that went in,
// "GP2MON.HLA, GP2MON.HTA".
step_result zip_hotlap(const form_record& form, const sheet_outcome& sheet);

// The archive's name for a hotlap: the hotlap's name for the files made
// from it (record/file_names.h: the classic base name for one of at most 8
// characters, the whole base name for a longer one), case kept, with the
// extension .ZIP, in the current folder. False when the hotlap has no base
// name or out is too small.
bool archive_name(const char* hotlap_file, char* out, size_t out_size);
