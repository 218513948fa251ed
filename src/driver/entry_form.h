// The entry form: one pass through every field of the form record.
#pragma once

struct form_record;

// Visits every field of form once, top to bottom, and leaves the text
// cursor shown; F1 opens the help box all the while.
void run_entry_form(form_record& form);
