/*
 * Selects from the constant field table and hands out pointers into it, which stay valid for the
 * whole run.
 */
#include "record/form_fields.h"

#include <algorithm>

std::vector<const form_field*> fields_on_form() {
    std::vector<const form_field*> out;
    for (const form_field& f : form_fields)
        if (f.row > 0) out.push_back(&f);
    // Stable, so fields sharing a row would keep the table's order.
    std::stable_sort(out.begin(), out.end(), [](const form_field* a, const form_field* b) { return a->row < b->row; });
    return out;
}

const form_field* field_named(std::string_view name) {
    for (const form_field& f : form_fields)
        if (name == f.name) return &f;
    return nullptr;
}
