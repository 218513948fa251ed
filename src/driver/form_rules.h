// The form's own rules for values, apart from the screen: what the entry
// form derives from the hotlap's name and how it settles the choices. The
// entry form applies them field by field; a run without the form (--sheet)
// applies them all at once and so gets the record the form would leave.
#pragma once
#include <cstdint>

#include "record/form_fields.h"
#include "record/form_record.h"

// The keyboard needs the steering helps: with control method 1 (Keyboard)
// the steering and opposite lock helps become 1 (On). Others are left as
// they are.
void apply_keyboard_rule(form_record& form);

// What the form does to the record just before it offers field f: the
// circuit and the lap time are derived from the hotlap's name (names_of_lap).
void before_offering(const form_field& f, form_record& form);
// What it does once field f is left: after the control method, the
// keyboard rule.
void after_leaving(const form_field& f, form_record& form);

// The record as the entry form leaves it when every field is accepted as
// offered (Enter on each): the two file names taken as the file rows take
// them (settled_file_name), circuit and lap time derived from the hotlap's
// name, every choice outside its table brought back to 0 ("Unknown"), and
// the keyboard rule applied. The other texts are kept.
form_record form_as_offered(form_record form);
