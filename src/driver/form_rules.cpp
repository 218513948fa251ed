#include "driver/form_rules.h"

#include "dos/name_rules.h"
#include "record/lap_names.h"
#include "record/option_names.h"

namespace {

// What the option cycler does with an index outside its table.
void settle_choice(int16_t& index, int last) {
    if (index < 0 || index > last) index = 0;
}

// What the file rows make of a name on Enter (settled_file_name).
void settle_name(std::string& name) { name = settled_file_name(name); }

}  // namespace

void apply_keyboard_rule(form_record& form) {
    if (form.control == 1) {
        form.steering_help = 1;
        form.opposite_lock_help = 1;
    }
}

void before_offering(const form_field& f, form_record& form) {
    if (f.choice == &form_record::circuit || f.text == &form_record::lap_time) {
        const lap_names names = names_of_lap(system_path(form.hotlap_file), system_path(form.setup_file));
        if (f.choice == &form_record::circuit) form.circuit = names.circuit;
        if (f.text == &form_record::lap_time && names.lap_time) form.lap_time = names.lap_time->str();
    }
}

void after_leaving(const form_field& f, form_record& form) {
    if (f.choice == &form_record::control) apply_keyboard_rule(form);
}

form_record form_as_offered(form_record form) {
    // The form's steps with Enter on each: a file row settles its name, a
    // choice outside its table is left as 0.
    for (const form_field* f : fields_on_form()) {
        before_offering(*f, form);
        if (f->lookup_title) settle_name(text_of(form, *f));
        if (f->kind == field_kind::choice) settle_choice(choice_of(form, *f), f->last);
        after_leaving(*f, form);
    }
    return form;
}
