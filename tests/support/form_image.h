// The form from a test's side, through the form's table of fields: its
// keys, and settings images built and read by field name, so no test
// counts the fields or spells an offset.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/headless_backend.h"

// Scripts Enter for every field the entry form visits, or only for those
// below the field named after.
void accept_every_field(headless_backend& keys, std::string_view after = {});

// One field's value in a settings image: a text or a choice's index.
struct field_value {
    field_value(std::string_view field, std::string_view text) : field(field), text(text), is_text(true) {}
    field_value(std::string_view field, int number) : field(field), number(number) {}
    std::string_view field;
    std::string_view text;
    int number = 0;
    bool is_text = false;
};

// A settings file's image: every byte zero but the fields given, texts as
// they are (each must fit its buffer with its terminator), numbers as
// 16 bits, little-endian. Throws std::out_of_range for a name that is no
// field, a text that does not fit or a value of the wrong kind.
std::string record_image(std::initializer_list<field_value> values);

// Where a field lies in the image; throws std::out_of_range for a name
// that is no field.
size_t image_offset(std::string_view field);
// A text field of an image, up to its terminator; a choice's index.
std::string text_in(std::string_view image, std::string_view field);
int choice_in(std::string_view image, std::string_view field);
