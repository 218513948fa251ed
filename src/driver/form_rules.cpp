#include "driver/form_rules.h"

#include <cstring>

#include "dos/name_rules.h"
#include "record/option_names.h"

namespace {

// What the option cycler does with an index outside its table.
void settle_choice(int16_t& index, int last) {
    if (index < 0 || index > last) index = 0;
}

// What the file rows make of a name on Enter (settled_file_name).
void settle_name(char* field, size_t size) {
    copy_text(field, size, settled_file_name(std::string_view(field, strnlen(field, size))).c_str());
}

}  // namespace

int16_t circuit_from_name(const char* name) {
    size_t len = std::strlen(name);
    if (len == 0) return 0;
    int c = static_cast<unsigned char>(name[len - 1]);
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    int index = c - 64;
    return int16_t(index >= 0 && index <= circuit_last ? index : 0);
}

int laptime_from_name(const char* name, char* out) {
    // The lap's own name, without its folders: the game's folder is named
    // GP2 too, and a folder's digits are no part of the time. Its first
    // "GP2", in any case, is skipped.
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    const char* scan = name;
    for (const char* c = name; c[0] && c[1] && c[2]; ++c)
        if ((c[0] == 'G' || c[0] == 'g') && (c[1] == 'P' || c[1] == 'p') && c[2] == '2') {
            scan = c + 3;
            break;
        }
    if (*scan == 0) return 0;  // nothing to scan: the lap time keeps its text

    // The field holds 15 characters: the first 13 digits with ':' and '.'.
    // Further digits are dropped, so a long run of digits never runs past it.
    constexpr size_t room = 15;
    size_t n = 0;
    for (; *scan; ++scan) {
        if (*scan >= '0' && *scan <= '9' && n < room) out[n++] = *scan;
        if (n == 1) out[n++] = ':';
        if (n == 4) out[n++] = '.';
        out[n] = 0;
    }
    return 0;
}

void apply_keyboard_rule(form_record& form) {
    if (form.control == 1) {
        form.steering_help = 1;
        form.opposite_lock_help = 1;
    }
}

void before_offering(const form_field& f, form_record& form) {
    if (f.offset == offsetof(form_record, circuit)) form.circuit = circuit_from_name(form.hotlap_file);
    if (f.offset == offsetof(form_record, lap_time)) laptime_from_name(form.hotlap_file, form.lap_time);
}

void after_leaving(const form_field& f, form_record& form) {
    if (f.offset == offsetof(form_record, control)) apply_keyboard_rule(form);
}

form_record form_as_offered(form_record form) {
    // The form's steps with Enter on each: a file row settles its name, a
    // choice outside its table is left as 0.
    for (const form_field* f : fields_on_form()) {
        before_offering(*f, form);
        if (f->lookup_title) settle_name(text_of(form, *f), f->size);
        if (f->kind == field_kind::choice) settle_choice(choice_of(form, *f), f->last);
        after_leaving(*f, form);
    }
    return form;
}
