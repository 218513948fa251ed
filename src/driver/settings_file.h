// The settings file: the form record's raw image, kept beside the program.
#pragma once
#include <string>

#include "record/form_record.h"

// The program's own full path (from the system, not from how it was
// started); argv0 only when the system cannot tell.
std::string own_executable_path(const char* argv0);

// The settings file's path for a program path: same folder and base name,
// extension CFG.
std::string settings_path_for(const std::string& program_path);

// Reads up to FORM_REC_SIZE bytes of the file over the record. The file is
// only opened for reading. Returns false when there is no readable file.
bool load_settings(const std::string& path, form_record& form);

// Writes the record's image as the file. The new file is written beside
// the old one, flushed to disk and renamed over it, so the old settings
// survive any failure whole. A settings file the user made read-only is
// left alone. Returns true when the new settings are in place.
bool save_settings(const std::string& path, const form_record& form);
