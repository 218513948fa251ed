#include "driver/form_rules.h"

#include <cstring>

#include "driver/entry_form.h"
#include "dos/name_rules.h"
#include "record/option_names.h"

namespace {

// What the option cycler does with an index outside its table.
void settle_choice(int16_t& index, int last) {
    if (index < 0 || index > last) index = 0;
}

// What the file rows make of a name on Enter (settled_file_name).
template <size_t N>
void settle_name(char (&field)[N]) {
    copy_text(field, settled_file_name(std::string_view(field, strnlen(field, N))).c_str());
}

}  // namespace

void apply_keyboard_rule(form_record& form) {
    if (form.control == 1) {
        form.steering_help = 1;
        form.opposite_lock_help = 1;
    }
}

form_record form_as_offered(form_record form) {
    // In the order of the form's steps.
    settle_name(form.hotlap_file);
    settle_name(form.setup_file);
    form.circuit = circuit_from_name(form.hotlap_file);
    laptime_from_name(form.hotlap_file, form.lap_time);
    settle_choice(form.performance, performance_last);
    settle_choice(form.control, control_last);
    apply_keyboard_rule(form);
    settle_choice(form.steering_help, help_last);
    settle_choice(form.opposite_lock_help, help_last);
    settle_choice(form.throttle_help, help_last);
    return form;
}
