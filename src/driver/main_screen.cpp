/*
 * Composes the form's fixed background once at start-up: title bar, framed panel with a shadow,
 * field labels and key line. The labels come from form_fields, so the picture follows that table.
 */
#include "driver/main_screen.h"

#include <cstring>

#include "console/cell_picture.h"
#include "record/form_fields.h"

namespace {

constexpr uint8_t shade = 177;

struct main_picture : cell_picture<1, 1, 80, 25> {
    main_picture() {
        fill(1, 80, 1, ' ', 112);
        put(2, 1, "v1.00", 112);
        const char* title = "Grand Prix 2 - Pitcard Creator";
        int len = int(std::strlen(title));
        // The added 1 rounds the left margin up: 30 characters give 51 / 2 + 1, column 26.
        put((80 - len + 1) / 2 + 1, 1, title, 112);

        fill(1, 80, 2, shade, 7);

        fill(1, 2, 3, shade, 7);
        set(3, 3, 218, 27);
        fill(4, 75, 3, 196, 27);
        set(76, 3, 191, 27);
        fill(77, 80, 3, shade, 7);

        for (int r = 4; r <= 21; ++r) {
            fill(1, 2, r, shade, 7);
            set(3, r, 179, 27);
            fill(4, 75, r, ' ', 23);
            set(76, r, 179, 27);
            // The darker cells begin one row below the frame's top, and row 23 continues them,
            // which makes the shadow.
            fill(77, 78, r, shade, 8);
            fill(79, 80, r, shade, 7);
        }
        for (const form_field& f : form_fields) {
            // A field with row 0 has no place in the picture.
            if (f.row == 0) continue;
            put(label_column(f), f.row, f.label, 23);
            set(label_end_column, f.row, ':', 23);
        }

        fill(1, 2, 22, shade, 7);
        set(3, 22, 192, 27);
        fill(4, 75, 22, 196, 27);
        set(76, 22, 217, 27);
        fill(77, 78, 22, shade, 8);
        fill(79, 80, 22, shade, 7);

        fill(1, 4, 23, shade, 7);
        fill(5, 78, 23, shade, 8);
        fill(79, 80, 23, shade, 7);

        fill(1, 80, 24, shade, 7);

        fill(1, 80, 25, ' ', 112);
        put(2, 25, "(F1)-Help!", 112);
        put(14, 25, "(F2)-File Selector", 112);
        put(33, 25, "(L+R Arrows) Cycle options", 112);
        // Key names are written again over the same cells in another colour, so moving a hint
        // means moving both.
        put(3, 25, "F1", 117);
        put(15, 25, "F2", 117);
        put(34, 25, "L+R Arrows", 117);
    }
};

const main_picture picture;

}  // namespace

const uint8_t* const main_screen = picture.cells;
