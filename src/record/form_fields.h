// The form's fields described once: where each lies in the record and its
// 556-byte image, and where and how the form shows it. The record's image,
// the main screen's labels, the entry form's steps and the tests all read
// this table; a new field is a member of form_record and a row here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/form_record.h"
#include "record/option_names.h"

enum class field_kind {
    text,    // a text, edited by the line editor
    choice,  // a 16-bit index into a table of names, chosen by the option cycler
};

struct form_field {
    const char* name;  // the member of form_record
    field_kind kind;
    size_t offset;  // in the record's 556-byte image
    size_t size;    // bytes there: a text's buffer, 2 for a choice
    int row;        // on the form, 0 for a field the form does not show
    const char* label;  // the main screen's label, without its colon
    int width;          // cells of the value: a text's field, a choice's longest name
    // The member: a text's or a choice's.
    std::string form_record::*text = nullptr;
    int16_t form_record::*choice = nullptr;
    // A file name: the system's own string (else code page 437, at most
    // size less one bytes).
    bool file_name = false;
    // A choice's names and its highest index.
    const char* const* names = nullptr;
    int last = 0;
    // A file-name row: the file selector's title and pattern (F2).
    const char* lookup_title = nullptr;
    const char* lookup_pattern = nullptr;
};

// In the record's order. A field added at the image's end keeps older
// settings files readable: a shorter image leaves it at its default.
inline constexpr form_field form_fields[] = {
    {"settings_path", field_kind::text, 0, 128, 0, "", 0, &form_record::settings_path, nullptr, true},
    {"hotlap_file", field_kind::text, 128, 80, 4, "HotLap Filename", 50, &form_record::hotlap_file, nullptr, true,
     nullptr, 0, "Hotlap Files", "*.HL?"},
    {"setup_file", field_kind::text, 208, 80, 5, "Setup Filename", 50, &form_record::setup_file, nullptr, true, nullptr,
     0, "Setup Files", "*.CS?"},
    {"circuit", field_kind::choice, 288, 2, 7, "Circuit", 13, nullptr, &form_record::circuit, false, circuit_names,
     circuit_last},
    {"lap_time", field_kind::text, 290, 16, 8, "Lap Time", 12, &form_record::lap_time},
    {"performance", field_kind::choice, 306, 2, 9, "Performance Data", 7, nullptr, &form_record::performance, false,
     performance_names, performance_last},
    {"control", field_kind::choice, 308, 2, 11, "Control Method", 8, nullptr, &form_record::control, false,
     control_names, control_last},
    {"steering_help", field_kind::choice, 310, 2, 12, "Steering Help", 7, nullptr, &form_record::steering_help, false,
     help_names, help_last},
    {"opposite_lock_help", field_kind::choice, 312, 2, 13, "Opposite Lock Help", 7, nullptr,
     &form_record::opposite_lock_help, false, help_names, help_last},
    {"throttle_help", field_kind::choice, 314, 2, 14, "Throttle Help", 7, nullptr, &form_record::throttle_help, false,
     help_names, help_last},
    {"driver", field_kind::text, 316, 60, 16, "Driver", 50, &form_record::driver},
    {"email", field_kind::text, 376, 60, 17, "Email", 50, &form_record::email},
    {"url", field_kind::text, 436, 60, 18, "Url", 50, &form_record::url},
    {"comment", field_kind::text, 496, 60, 19, "Comment", 50, &form_record::comment},
};

// The labels end with their colon at this column; the values start two
// columns further on.
constexpr int label_end_column = 23;
constexpr int value_column = 25;

// The column where a field's label starts.
constexpr int label_column(const form_field& f) {
    return label_end_column - int(std::string_view(f.label).size());
}

// The fields the form shows, top to bottom: the order the entry form visits
// them in.
std::vector<const form_field*> fields_on_form();

// The field of that name; nullptr when there is none.
const form_field* field_named(std::string_view name);

// A field's value in a record: a text, a choice's index.
inline std::string& text_of(form_record& form, const form_field& f) { return form.*f.text; }
inline const std::string& text_of(const form_record& form, const form_field& f) { return form.*f.text; }
inline int16_t& choice_of(form_record& form, const form_field& f) { return form.*f.choice; }
inline int16_t choice_of(const form_record& form, const form_field& f) { return form.*f.choice; }
