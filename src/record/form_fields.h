// The form's fields described once: where each lies in the record and its
// 556-byte image, and where and how the form shows it. The record's image,
// the main screen's labels, the entry form's steps and the tests all read
// this table; a new field is a member of form_record and a row here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "record/form_record.h"
#include "record/option_names.h"

enum class field_kind {
    text,    // a zero-terminated text in a fixed buffer, edited by the line editor
    choice,  // a 16-bit index into a table of names, chosen by the option cycler
};

struct form_field {
    const char* name;  // the member of form_record
    field_kind kind;
    size_t offset;  // in the record and in its image
    size_t size;    // bytes: a text's buffer, 2 for a choice
    int row;        // on the form, 0 for a field the form does not show
    const char* label;  // the main screen's label, without its colon
    int width;          // cells of the value: a text's field, a choice's longest name
    // A choice's names and its highest index.
    const char* const* names = nullptr;
    int last = 0;
    // A file-name row: the file selector's title and pattern (F2).
    const char* lookup_title = nullptr;
    const char* lookup_pattern = nullptr;
};

// In the record's order. A field added at the record's end keeps older
// settings files readable: a shorter image leaves it at its default.
inline constexpr form_field form_fields[] = {
    {"settings_path", field_kind::text, offsetof(form_record, settings_path), sizeof form_record::settings_path, 0, "", 0},
    {"hotlap_file", field_kind::text, offsetof(form_record, hotlap_file), sizeof form_record::hotlap_file, 4,
     "HotLap Filename", 50, nullptr, 0, "Hotlap Files", "*.HL?"},
    {"setup_file", field_kind::text, offsetof(form_record, setup_file), sizeof form_record::setup_file, 5,
     "Setup Filename", 50, nullptr, 0, "Setup Files", "*.CS?"},
    {"circuit", field_kind::choice, offsetof(form_record, circuit), sizeof form_record::circuit, 7, "Circuit", 13,
     circuit_names, circuit_last},
    {"lap_time", field_kind::text, offsetof(form_record, lap_time), sizeof form_record::lap_time, 8, "Lap Time", 12},
    {"performance", field_kind::choice, offsetof(form_record, performance), sizeof form_record::performance, 9,
     "Performance Data", 7, performance_names, performance_last},
    {"control", field_kind::choice, offsetof(form_record, control), sizeof form_record::control, 11,
     "Control Method", 8, control_names, control_last},
    {"steering_help", field_kind::choice, offsetof(form_record, steering_help), sizeof form_record::steering_help, 12,
     "Steering Help", 7, help_names, help_last},
    {"opposite_lock_help", field_kind::choice, offsetof(form_record, opposite_lock_help),
     sizeof form_record::opposite_lock_help, 13, "Opposite Lock Help", 7, help_names, help_last},
    {"throttle_help", field_kind::choice, offsetof(form_record, throttle_help), sizeof form_record::throttle_help, 14,
     "Throttle Help", 7, help_names, help_last},
    {"driver", field_kind::text, offsetof(form_record, driver), sizeof form_record::driver, 16, "Driver", 50},
    {"email", field_kind::text, offsetof(form_record, email), sizeof form_record::email, 17, "Email", 50},
    {"url", field_kind::text, offsetof(form_record, url), sizeof form_record::url, 18, "Url", 50},
    {"comment", field_kind::text, offsetof(form_record, comment), sizeof form_record::comment, 19, "Comment", 50},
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

// A field's bytes in a record: a text's buffer, a choice's index.
char* text_of(form_record& form, const form_field& f);
const char* text_of(const form_record& form, const form_field& f);
int16_t& choice_of(form_record& form, const form_field& f);
int16_t choice_of(const form_record& form, const form_field& f);
