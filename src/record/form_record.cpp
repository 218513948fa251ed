#include "record/form_record.h"

#include <cstring>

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

void put16(uint8_t* p, int16_t v) {
    p[0] = uint8_t(uint16_t(v) & 0xFF);
    p[1] = uint8_t(uint16_t(v) >> 8);
}

int16_t get16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

template <size_t N>
void terminate(char (&field)[N]) {
    if (!std::memchr(field, 0, N)) field[N - 1] = 0;
}

// The number fields and their offsets in the image.
struct number_field {
    int16_t form_record::*member;
    size_t offset;
};
const number_field numbers[] = {
    {&form_record::circuit, offsetof(form_record, circuit)},
    {&form_record::performance, offsetof(form_record, performance)},
    {&form_record::control, offsetof(form_record, control)},
    {&form_record::steering_help, offsetof(form_record, steering_help)},
    {&form_record::opposite_lock_help, offsetof(form_record, opposite_lock_help)},
    {&form_record::throttle_help, offsetof(form_record, throttle_help)},
};

}  // namespace

void form_to_bytes(const form_record& form, uint8_t out[FORM_REC_SIZE]) {
    std::memcpy(out, &form, FORM_REC_SIZE);
    for (const auto& n : numbers) put16(out + n.offset, form.*n.member);
}

void form_from_bytes(form_record& form, const uint8_t* image, size_t n) {
    if (n > FORM_REC_SIZE) n = FORM_REC_SIZE;
    uint8_t full[FORM_REC_SIZE];
    form_to_bytes(form, full);
    std::memcpy(full, image, n);
    std::memcpy(&form, full, FORM_REC_SIZE);
    for (const auto& f : numbers) form.*f.member = get16(full + f.offset);
    terminate(form.settings_path);
    terminate(form.hotlap_file);
    terminate(form.setup_file);
    terminate(form.lap_time);
    terminate(form.driver);
    terminate(form.email);
    terminate(form.url);
    terminate(form.comment);
}

void copy_text(char* field, size_t field_size, const char* text) {
    if (field_size == 0) return;
    size_t n = strnlen(text, field_size - 1);
    std::memmove(field, text, n);
    field[n] = 0;
}
