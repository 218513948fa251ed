// The form record: every value on the form, and byte for byte the content
// of the settings file.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t FORM_REC_SIZE = 556;

struct form_record {
    char settings_path[128];
    char hotlap_file[80];
    char setup_file[80];
    int16_t circuit;
    char lap_time[16];
    int16_t performance;
    int16_t control;
    int16_t steering_help;
    int16_t opposite_lock_help;
    int16_t throttle_help;
    char driver[60];
    char email[60];
    char url[60];
    char comment[60];
};
static_assert(sizeof(form_record) == FORM_REC_SIZE, "the record is the settings file's layout");
static_assert(offsetof(form_record, circuit) == 288 && offsetof(form_record, lap_time) == 290 &&
                  offsetof(form_record, performance) == 306 && offsetof(form_record, throttle_help) == 314 &&
                  offsetof(form_record, driver) == 316 && offsetof(form_record, comment) == 496,
              "field offsets of the settings file");

// The one record of the run.
extern form_record form_rec;

// The record before any settings file: texts empty, circuit 1, performance
// and control 0, the three helps 1.
form_record default_form();

// The record's file image: numbers little-endian on every host.
void form_to_bytes(const form_record& form, uint8_t out[FORM_REC_SIZE]);
// Lays the first n bytes of an image over the record (n may be short); a
// text field left without a terminator inside its size is cut to its size
// less one.
void form_from_bytes(form_record& form, const uint8_t* image, size_t n);

// Copies a text into a fixed field, cut to the field's size less one.
void copy_text(char* field, size_t field_size, const char* text);
template <size_t N>
void copy_text(char (&field)[N], const char* text) {
    copy_text(field, N, text);
}
