/*
 * Holds the run's record and converts records to and from their file image. Both directions copy
 * the whole struct, then walk form_fields to set the byte order of the numbers; loading also ends
 * unterminated texts.
 */
#include "record/form_record.h"

#include <cstring>

#include "record/form_fields.h"

form_record form_rec = default_form();

form_record default_form() {
    form_record f;
    std::memset(&f, 0, sizeof f);
    f.circuit = 1;
    f.steering_help = 1;
    f.opposite_lock_help = 1;
    f.throttle_help = 1;
    return f;
}

namespace {

// Low byte first: 258 is stored as 2, 1, and get16 makes 2 + 256 of it again.
void put16(uint8_t* p, int16_t v) {
    p[0] = uint8_t(uint16_t(v) & 0xFF);
    p[1] = uint8_t(uint16_t(v) >> 8);
}

int16_t get16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

}  // namespace

void form_to_bytes(const form_record& form, uint8_t out[FORM_REC_SIZE]) {
    std::memcpy(out, &form, FORM_REC_SIZE);
    for (const form_field& f : form_fields)
        if (f.kind == field_kind::choice) put16(out + f.offset, choice_of(form, f));
}

void form_from_bytes(form_record& form, const uint8_t* image, size_t n) {
    if (n > FORM_REC_SIZE) n = FORM_REC_SIZE;
    uint8_t full[FORM_REC_SIZE];
    // Starting from the record's own image keeps what a short one lacks: with n = 316, driver and
    // the fields after it stay unchanged.
    form_to_bytes(form, full);
    std::memcpy(full, image, n);
    std::memcpy(&form, full, FORM_REC_SIZE);
    for (const form_field& f : form_fields) {
        if (f.kind == field_kind::choice) {
            choice_of(form, f) = get16(full + f.offset);
        } else if (!std::memchr(text_of(form, f), 0, f.size)) {
            text_of(form, f)[f.size - 1] = 0;  // no terminator inside the buffer: cut
        }
    }
}

void copy_text(char* field, size_t field_size, const char* text) {
    if (field_size == 0) return;
    size_t n = strnlen(text, field_size - 1);
    // memmove, as text may lie inside the field itself.
    std::memmove(field, text, n);
    field[n] = 0;
}
