#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/conio.h"
#include "support/headless_backend.h"
#include "widgets/key_reader.h"
#include "console/keys.h"
#include "driver/entry_form.h"
#include "driver/form_rules.h"
#include "record/form_fields.h"
#include "record/form_record.h"
#include "support/form_image.h"
#include "support/test_files.h"

namespace {

// Runs the form with Enter on every field and records the cursor state
// at each wait.
struct form_run {
    headless_console con;
    std::string cursor_log;  // 'O' shown, 'H' hidden, per key wait

    void run() {
        accept_every_field(con.keys());
        con.keys().on_wait = [this](const screen_model& m) { cursor_log += m.cursor_visible() ? 'O' : 'H'; };
        run_entry_form(form_rec);
    }
};

}  // namespace

TEST(EntryForm, KeyboardControlSwitchesSteeringAndOppositeLockHelpsOn) {
    const struct {
        int control, steering, opposite, throttle;
        int want_steering, want_opposite, want_throttle;
    } cases[] = {
        {1, 2, 2, 2, 1, 1, 2},  // keyboard: two helps forced on, throttle untouched
        {2, 2, 2, 2, 2, 2, 2},  // joystick: as stored
        {3, 2, 0, 1, 2, 0, 1},  // wheel: as stored
    };
    for (const auto& c : cases) {
        form_rec = default_form();
        form_rec.control = int16_t(c.control);
        form_rec.steering_help = int16_t(c.steering);
        form_rec.opposite_lock_help = int16_t(c.opposite);
        form_rec.throttle_help = int16_t(c.throttle);
        form_run run;
        run.run();
        EXPECT_EQ(form_rec.steering_help, c.want_steering);
        EXPECT_EQ(form_rec.opposite_lock_help, c.want_opposite);
        EXPECT_EQ(form_rec.throttle_help, c.want_throttle);
    }
    form_rec = default_form();
}

TEST(EntryForm, DerivesCircuitAndLapTimeAndEndsWithTheCursorShown) {
    form_rec = default_form();
    form_rec.hotlap_file = "LAP0_59_512.HLB";
    form_rec.lap_time = "9:99.999";
    form_rec.circuit = 7;
    form_run run;
    auto& con = run.con;
    run.run();
    EXPECT_EQ(form_rec.circuit, 2);
    EXPECT_EQ(form_rec.lap_time, "0:59.512");
    EXPECT_TRUE(console_screen().cursor_visible());
    EXPECT_EQ(gettextattr(), 31);
    // One key per field, in screen order: the cursor shows for the texts
    // and hides for the choices.
    std::string shown;
    for (const form_field* f : fields_on_form()) shown += f->kind == field_kind::text ? 'O' : 'H';
    EXPECT_EQ(run.cursor_log, shown);
    EXPECT_EQ(con.keys().starved_reads, 0);

    // The form leaves F1 with the help box for a shown cursor: hidden
    // while the box is up, shown again after it.
    run.cursor_log.clear();
    con.keys().push({key_f1, ' '});
    EXPECT_EQ(read_key(), key_f1);
    EXPECT_EQ(run.cursor_log, "OH");
    EXPECT_TRUE(console_screen().cursor_visible());
    form_rec = default_form();
}

TEST(EntryForm, OnlyTheTwoFileRowsLookNamesUp) {
    test_files::scratch_folder dir;
    test_files::current_folder inside(dir.path);
    form_rec = default_form();
    for (std::string* field : {&form_rec.hotlap_file, &form_rec.setup_file, &form_rec.driver, &form_rec.comment})
        *field = "NOWHERE/*";
    headless_console con;
    std::vector<std::string> titles;  // the selector's title at each wait it is open
    con.keys().on_wait = [&](const screen_model&) {
        if (cell_at(29, 8).ch == 201) titles.push_back(screen_text(32, 9, 12));
    };
    // The file rows: Enter looks up, any key closes "No Files.", Esc leaves
    // the field. Every other field: Enter.
    con.keys().push({key_enter, 'x', key_esc, key_enter, 'x', key_esc});
    accept_every_field(con.keys(), "setup_file");
    run_entry_form(form_rec);
    EXPECT_EQ(titles, (std::vector<std::string>{"Hotlap Files", "Setup Files "}));
    EXPECT_EQ(form_rec.hotlap_file, "NOWHERE/*");
    EXPECT_EQ(form_rec.driver, "NOWHERE/*");  // taken as typed
    EXPECT_EQ(con.keys().starved_reads, 0);
    form_rec = default_form();
}
