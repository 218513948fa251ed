// The settings file: the form record's raw image, kept beside the program
// when that file is the user's own, or in the user's configuration folder
// where the program is installed for many users.
#pragma once
#include <string>

#include "record/form_record.h"
#include "record/outcome.h"

// The reason load_settings gives when there is simply no settings file yet
// (nothing at the name, or a link to nothing): the first run.
extern const char* const no_settings_reason;

// The detail of a load that read the starting values of a shared install
// (the file beside the program) for a user who has no settings yet.
extern const char* const starting_values_detail;

// Where this run keeps its settings (paths in the system's encoding).
struct settings_place {
    // The user's settings file: read at start, saved at the end.
    std::string path;
    // The file read at start: path, or, for a user of a shared install who
    // has no settings of their own yet, the file beside the program, which
    // this user never writes.
    std::string read_path;

    settings_place() = default;
    // One file, read and saved.
    settings_place(std::string one) : path(one), read_path(std::move(one)) {}
    settings_place(std::string saved, std::string read) : path(std::move(saved)), read_path(std::move(read)) {}
};

// How the install keeps its settings. A program that the system's packages
// install (a build configured for the system's layout) never writes beside
// itself: every user's settings, root's too, are pitcard/pitcard.CFG in the
// user's configuration folder, and a user who has none there yet starts
// from system_defaults when that file is there: a file an administrator
// may make (such as /etc/pitcard/pitcard.CFG), read, never written. A
// portable install (a build from the source folder, the portable binary,
// the Windows program) keeps the file beside the program as below.
struct settings_layout {
    bool system_install = false;
    std::string system_defaults;
};

// The reason a save gives when no place for the settings is known: a
// system install whose user has no configuration folder.
extern const char* const no_settings_folder_reason;

// The settings for a program path, in a portable layout. The file beside the program (see
// settings_path_for) is the user's own when it belongs to the user (a link
// there: the link and the file it leads to) and is not a second name that
// others may have made (platform::second_name_refusal), or when nothing is there and
// the user may make files in the program's folder. Otherwise, a shared
// install, the user's settings are pitcard/pitcard.CFG in the user's
// configuration folder (platform::user_config_folder), its folders made
// (mode 0700) as needed unless the run only reads the settings (for_saving
// false); the file beside the program is then read only while the user has
// no settings there yet. Beside the program, too, when no configuration
// folder is known. Temporary files that a killed save left beside the
// user's settings are removed, only when the run will save them.
// In a system layout the program's folder plays no part.
settings_place find_settings(const std::string& program_path, bool for_saving = true,
                             const settings_layout& layout = {});

// The settings file's path beside a program: same folder and base name,
// extension CFG.
std::string settings_path_for(const std::string& program_path);

// The results of load_settings and save_settings name the file by path, the
// path on disk as given.

// Reads the file over the record (form_from_file: the image, and the tail
// of names that do not fit it). Only a
// regular file is read; the open never waits, so a FIFO or device of that
// name is failed, not waited on. A file (or a link on the way to it) that
// belongs to another user is not read: only the user's own files and the
// system's (an install's) are; nor is one with more than one name in a
// folder others may write (another user may have made that name for one of
// the user's files). Absent when there is nothing to read; failed
// when nothing was read; the record is then unchanged.
step_result load_settings(const std::string& path, form_record& form);

// The load at start: from place.read_path; a load of another file than the
// one saved to (a shared install's starting values) is done with
// starting_values_detail.
step_result load_settings(const settings_place& place, form_record& form);

// Writes the record as the file (form_to_file: the image, and a tail when
// a name does not fit it): beside the old one, flushed to
// disk and renamed over it, so the old settings survive any failure whole.
// A symbolic link stays: the file it leads to is replaced. In a folder that
// takes no new file, and for a file with a second name, a writable settings
// file is rewritten in place (its old bytes kept should that fail). A
// read-only file is left alone on purpose: kept read-only. Anything but a
// regular file, a file or link of another user's, and a file with more
// than one name in a folder others may write, is left alone and failed.
step_result save_settings(const std::string& path, const form_record& form);
