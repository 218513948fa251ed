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
    size_t offset;      // in the record's 556-byte image
    size_t size;        // bytes there: a text's buffer, 2 for a choice
    int row;            // on the form, 0 for a field the form does not show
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
// clang-format off
inline constexpr form_field form_fields[] = {
    {.name = "settings_path", .kind = field_kind::text, .offset = 0, .size = 128, .row = 0, .label = "", .width = 0,
     .text = &form_record::settings_path, .file_name = true},
    {.name = "hotlap_file", .kind = field_kind::text, .offset = 128, .size = 80, .row = 4, .label = "HotLap Filename",
     .width = 50, .text = &form_record::hotlap_file, .file_name = true, .lookup_title = "Hotlap Files",
     .lookup_pattern = "*.HL?"},
    {.name = "setup_file", .kind = field_kind::text, .offset = 208, .size = 80, .row = 5, .label = "Setup Filename",
     .width = 50, .text = &form_record::setup_file, .file_name = true, .lookup_title = "Setup Files",
     .lookup_pattern = "*.CS?"},
    {.name = "circuit", .kind = field_kind::choice, .offset = 288, .size = 2, .row = 7, .label = "Circuit", .width = 13,
     .choice = &form_record::circuit, .names = circuit_names, .last = circuit_last},
    {.name = "lap_time", .kind = field_kind::text, .offset = 290, .size = 16, .row = 8, .label = "Lap Time",
     .width = 12, .text = &form_record::lap_time},
    {.name = "performance", .kind = field_kind::choice, .offset = 306, .size = 2, .row = 9, .label = "Performance Data",
     .width = 7, .choice = &form_record::performance, .names = performance_names, .last = performance_last},
    {.name = "control", .kind = field_kind::choice, .offset = 308, .size = 2, .row = 11, .label = "Control Method",
     .width = 8, .choice = &form_record::control, .names = control_names, .last = control_last},
    {.name = "steering_help", .kind = field_kind::choice, .offset = 310, .size = 2, .row = 12, .label = "Steering Help",
     .width = 7, .choice = &form_record::steering_help, .names = help_names, .last = help_last},
    {.name = "opposite_lock_help", .kind = field_kind::choice, .offset = 312, .size = 2, .row = 13,
     .label = "Opposite Lock Help", .width = 7, .choice = &form_record::opposite_lock_help, .names = help_names,
     .last = help_last},
    {.name = "throttle_help", .kind = field_kind::choice, .offset = 314, .size = 2, .row = 14, .label = "Throttle Help",
     .width = 7, .choice = &form_record::throttle_help, .names = help_names, .last = help_last},
    {.name = "driver", .kind = field_kind::text, .offset = 316, .size = 60, .row = 16, .label = "Driver", .width = 50,
     .text = &form_record::driver},
    {.name = "email", .kind = field_kind::text, .offset = 376, .size = 60, .row = 17, .label = "Email", .width = 50,
     .text = &form_record::email},
    {.name = "url", .kind = field_kind::text, .offset = 436, .size = 60, .row = 18, .label = "Url", .width = 50,
     .text = &form_record::url},
    {.name = "comment", .kind = field_kind::text, .offset = 496, .size = 60, .row = 19, .label = "Comment", .width = 50,
     .text = &form_record::comment},
};
// clang-format on

// The labels end with their colon at this column; the values start two
// columns further on.
constexpr int label_end_column = 23;
constexpr int value_column = 25;

// The column where a field's label starts.
constexpr int label_column(const form_field& f) { return label_end_column - int(std::string_view(f.label).size()); }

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
