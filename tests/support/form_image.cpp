/*
 * Turns field names into key scripts and into places in a settings image. The builder and the
 * readers share one lookup, field(), which throws for an unknown name. So text_in and choice_in
 * read a value back from the same bytes where record_image put it.
 */
#include "support/form_image.h"

#include <stdexcept>

#include "console/keys.h"
#include "record/form_fields.h"
#include "record/form_record.h"

namespace {

const form_field& field(std::string_view name) {
    if (const form_field* f = field_named(name)) return *f;
    throw std::out_of_range("no field " + std::string(name));
}

}  // namespace

void accept_every_field(headless_backend& keys, std::string_view after) {
    bool below = after.empty();
    for (const form_field* f : fields_on_form()) {
        if (below) keys.push(key_enter);
        // Set after the push, so the named field itself gets no Enter.
        if (after == f->name) below = true;
    }
}

std::string record_image(std::initializer_list<field_value> values) {
    std::string image(FORM_REC_SIZE, '\0');
    for (const field_value& v : values) {
        const form_field& f = field(v.field);
        if (v.is_text != (f.kind == field_kind::text)) throw std::out_of_range("wrong kind for " + std::string(f.name));
        if (v.is_text) {
            // The last byte is kept for the terminator: a buffer of 9 takes 8 characters at most.
            if (v.text.size() >= f.size) throw std::out_of_range("too long for " + std::string(f.name));
            image.replace(f.offset, v.text.size(), v.text);
        } else {
            image[f.offset] = char(v.number & 0xff);
            image[f.offset + 1] = char((v.number >> 8) & 0xff);
        }
    }
    return image;
}

size_t image_offset(std::string_view name) { return field(name).offset; }

std::string text_in(std::string_view image, std::string_view name) {
    const form_field& f = field(name);
    const std::string_view bytes = image.substr(f.offset, f.size);
    return std::string(bytes.substr(0, bytes.find('\0')));
}

int choice_in(std::string_view image, std::string_view name) {
    const form_field& f = field(name);
    const std::string_view bytes = image.substr(f.offset, 2);
    // Bytes 2C 01 give 0x012C, or 300; FF FF gives -1 through int16_t.
    return int16_t(uint8_t(bytes.at(0)) | (uint8_t(bytes.at(1)) << 8));
}
