// The settings file: the form record's raw image, kept beside the program,
// or in the user's configuration folder where the program's folder is
// closed to the user.
#pragma once
#include <string>

#include "record/form_record.h"
#include "record/outcome.h"

// The reason load_settings gives when there is simply no settings file yet
// (nothing at the name, or a link to nothing): the first run.
extern const char* const no_settings_reason;

// The detail save_settings gives when it kept a settings file the player
// made read-only: done as asked, the form is not remembered.
extern const char* const read_only_detail;

// Where this run keeps its settings.
struct settings_place {
    std::string path;  // the path on disk (the system's encoding)
};

// The settings file for a program path. Beside the program (see
// settings_path_for) when anything lies at that name or the user may make
// files in the program's folder; otherwise pitcard/pitcard.CFG in
// $XDG_CONFIG_HOME, or in ~/.config when that is unset, empty or not an
// absolute path, its folders made (mode 0700) as needed unless the run
// only reads the settings (for_saving false). Beside the program, too,
// when neither variable names a folder. Temporary files that a killed save
// left beside the settings file are removed.
settings_place find_settings(const std::string& program_path, bool for_saving = true);

// The settings file's path beside a program: same folder and base name,
// extension CFG.
std::string settings_path_for(const std::string& program_path);

// The results of load_settings and save_settings name the file by path, the
// path on disk as given.

// Reads up to FORM_REC_SIZE bytes of the file over the record. Only a
// regular file is read (a link is followed); the open never waits, so a
// FIFO or device of that name is "no settings" like a missing file. Failed
// when nothing was read; the record is then unchanged.
step_result load_settings(const std::string& path, form_record& form);

// Writes the record's image as the file: beside the old one, flushed to
// disk and renamed over it, so the old settings survive any failure whole.
// A symbolic link stays: the file it leads to is replaced. In a folder that
// takes no new file a writable settings file is rewritten in place. A
// read-only file is left alone on purpose: done, with read_only_detail. Anything but a regular file is left alone and failed.
step_result save_settings(const std::string& path, const form_record& form);
