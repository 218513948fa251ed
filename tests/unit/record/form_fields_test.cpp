#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "record/form_fields.h"
#include "record/form_record.h"

namespace {

std::vector<const form_field*> in_record_order() {
    std::vector<const form_field*> out;
    for (const form_field& f : form_fields) out.push_back(&f);
    std::sort(out.begin(), out.end(), [](const form_field* a, const form_field* b) { return a->offset < b->offset; });
    return out;
}

}  // namespace

// A field of the image left out of the table leaves a gap in it; a field
// with a wrong offset or size overlaps its neighbour or runs past the image.
TEST(FormFields, TileTheRecordAndItsImageWithoutGaps) {
    size_t next = 0;
    std::set<std::string> names;
    for (const form_field* f : in_record_order()) {
        EXPECT_EQ(f->offset, next) << f->name << " does not start where the field before it ends";
        if (f->kind == field_kind::choice) {
            EXPECT_EQ(f->size, sizeof(int16_t)) << f->name;
        }
        EXPECT_TRUE(names.insert(f->name).second) << f->name << " twice";
        next = f->offset + f->size;
    }
    EXPECT_EQ(next, FORM_REC_SIZE);
}

// Each field, given a value of its own through the table, shows it at its
// offset in the image (numbers little-endian) and comes back from it.
TEST(FormFields, EachFieldIsItsOwnBytesInTheImage) {
    form_record form;
    form = default_form();
    int16_t number = 0x0102;
    for (const form_field& f : form_fields) {
        if (f.kind == field_kind::text) {
            text_of(form, f) = std::string(f.name).substr(0, f.size - 1);
        } else {
            choice_of(form, f) = number;
            number = int16_t(number + 0x0101);
        }
    }
    uint8_t image[FORM_REC_SIZE];
    form_to_bytes(form, image);
    for (const form_field& f : form_fields) {
        SCOPED_TRACE(f.name);
        const uint8_t* at = image + f.offset;
        if (f.kind == field_kind::text) {
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), f.size)),
                std::string(f.name).substr(0, f.size - 1));
        } else {
            EXPECT_EQ(int16_t(at[0] | (at[1] << 8)), choice_of(form, f));
        }
    }
    form_record back = default_form();
    form_from_bytes(back, image, sizeof image);
    EXPECT_EQ(back, form);
}

// An image without a single terminator: every text is cut to its buffer
// less one, none runs on into the next field.
TEST(FormFields, EveryTextOfAnImageWithoutTerminatorsIsCut) {
    uint8_t image[FORM_REC_SIZE];
    std::memset(image, 'A', sizeof image);
    form_record form = default_form();
    form_from_bytes(form, image, sizeof image);
    for (const form_field& f : form_fields) {
        SCOPED_TRACE(f.name);
        if (f.kind == field_kind::text) {
            EXPECT_EQ(text_of(form, f).size(), f.size - 1);
        } else {
            EXPECT_EQ(choice_of(form, f), 0x4141);
        }
    }
}

// What the form shows of each field fits the main screen's frame and its
// names.
TEST(FormFields, FitTheFormTopToBottom) {
    int previous_row = 0;
    for (const form_field* f : fields_on_form()) {
        SCOPED_TRACE(f->name);
        EXPECT_GT(f->row, previous_row);  // one field a row, in the table's order of rows
        previous_row = f->row;
        EXPECT_GE(f->row, 4);
        EXPECT_LE(f->row, 21);
        EXPECT_GE(label_column(*f), 4);
        EXPECT_LE(value_column + f->width - 1, 75);
        EXPECT_EQ(f->lookup_title == nullptr, f->lookup_pattern == nullptr);
        if (f->kind == field_kind::choice) {
            // The cycler pads each name to the width: the longest name fills it.
            size_t longest = 0;
            for (int i = 0; i <= f->last; ++i) longest = std::max(longest, std::strlen(f->names[i]));
            EXPECT_EQ(size_t(f->width), longest);
            EXPECT_STREQ(f->names[0], "Unknown");
        }
    }
    // The settings path is kept in the record and never shown.
    ASSERT_NE(field_named("settings_path"), nullptr);
    EXPECT_EQ(field_named("settings_path")->row, 0);
    EXPECT_EQ(field_named("no_such_field"), nullptr);
}
