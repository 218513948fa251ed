// The form record: every value on the form, the model the form edits, and
// what the settings file keeps. Its file image is the 556-byte layout of
// old, made only when the settings are saved and read only when they are
// loaded; names that layout cannot hold whole follow it in a tail.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t FORM_REC_SIZE = 556;

// The texts say their encoding: the three file names are the system's own
// strings, never cut or converted (dos/texts.h, system_path); the lap time
// and the four free texts are code page 437, as the Pitcard holds them, at
// most their image field's size less one.
struct form_record {
    std::string settings_path;  // system
    std::string hotlap_file;    // system
    std::string setup_file;     // system
    int16_t circuit = 1;
    std::string lap_time;  // code page 437, at most 15
    int16_t performance = 0;
    int16_t control = 0;
    int16_t steering_help = 1;
    int16_t opposite_lock_help = 1;
    int16_t throttle_help = 1;
    std::string driver;   // code page 437, at most 59
    std::string email;    // code page 437, at most 59
    std::string url;      // code page 437, at most 59
    std::string comment;  // code page 437, at most 59

    friend bool operator==(const form_record&, const form_record&) = default;
};

// The one record of the run.
extern form_record form_rec;

// The record before any settings file: texts empty, circuit 1, performance
// and control 0, the three helps 1.
form_record default_form();

// The record's 556-byte image: numbers little-endian on every host, texts
// zero-terminated and zero-filled. A code page 437 text longer than its
// field is cut. A file name goes in as its code page 437 form when it has
// one that fits (at most its field's size less one characters, each with a
// code page 437 form that turns back into the same name); otherwise the
// field holds its file name alone, without the folders, when that fits, or
// stays empty: what an older copy of the program, which reads the image
// only, can best use (circuit and lap time come out right, and the name
// never stands for a file in another folder).
void form_to_bytes(const form_record& form, uint8_t out[FORM_REC_SIZE]);
// Lays the first n bytes of an image over the record's own image (n may be
// short, leaving the rest as the record had it) and takes the record from
// it; a text field without a terminator inside its size is cut to its size
// less one, and the file names come back from code page 437 in UTF-8.
void form_from_bytes(form_record& form, const uint8_t* image, size_t n);

// The settings file's content: the image, then, when a file name does not
// fit it, a tail that holds such names exactly. Without one the file is
// the image alone, byte for byte as it always was.
std::string form_to_file(const form_record& form);
// The record from a settings file's bytes: the image (form_from_bytes of
// the first FORM_REC_SIZE bytes), then the names of a tail that is this
// program's, whole and undamaged, each taken only where the image holds
// what form_to_bytes makes of it (so an image changed since the tail was
// written keeps its own value). Anything else after the image is ignored.
void form_from_file(form_record& form, const uint8_t* bytes, size_t n);

// The longest settings file form_from_file reads a tail from: room for the
// three longest names.
constexpr size_t settings_file_max = FORM_REC_SIZE + 3 * 0x20000;
