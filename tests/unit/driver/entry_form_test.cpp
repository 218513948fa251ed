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

struct lap_case {
    const char* name;
    const char* before;  // what lap_time held
    const char* after;
};

const lap_case lap_cases[] = {
    {"D:\\GP2\\HOTLAPS\\T1_23_456.HLA", "9:99.999", "1:23.456"},
    {"LAP0_59_512.HLB", "", "0:59.512"},
    {"", "1:11.111", "1:11.111"},                  // empty name: kept
    {"C:\\LAPS\\GP2", "1:11.111", "1:11.111"},     // ends with the first GP2: kept
    {"LAP.HLA", "1:11.111", ""},                   // no digits: emptied
    // Only the file's own name counts: the game's folder, named GP2, and
    // the digits of other folders are no part of the time.
    {"D:\\GP2\\GP2LAP\\12.HLA", "", "1:2"},
    {"d:\\gp2\\laps\\t1_23_456.hla", "", "1:23.456"},
    {"GP2/LAPS/GP2MON1_23_456.HLD", "", "1:23.456"},
    {"C:\\GP2\\GP2MON1_23_456.HLA", "", "1:23.456"},
    {"~/GP2/LAPS/GP2MON1_23_456.HLD", "", "1:23.456"},
    {"LAPS2/LAP1_23_456.HLA", "", "1:23.456"},
    {"LAPS/", "1:11.111", "1:11.111"},               // no file name: kept
    {"LAPS\\gp2", "1:11.111", "1:11.111"},           // ends with its first GP2: kept
    // The first GP2 of the file name, in any case, is skipped; a later one's
    // digit counts.
    {"gp2mon1_20_000.hld", "", "1:20.000"},
    {"Gp2MoN1_20_000.hld", "", "1:20.000"},
    {"GP2LAP_GP2_12.HLA", "", "2:12."},
    {"LAPGP21_23_456.HLA", "", "1:23.456"},           // not only at the start
    {"gp", "", ""},                                  // too short for GP2: scanned whole
    {"L7.HLA", "", "7:"},                          // one digit
    {"L123.HLA", "", "1:23."},                     // three digits
    {"GP2LAP1_23_456.HLA", "", "1:23.456"},
    // Thirteen digits fill the field; further digits are dropped.
    {"L1234567890123456789.HLA", "", "1:23.4567890123"},
};

}  // namespace

TEST(LaptimeFromName, DerivesTheLapTimeFromTheDigitsOfTheName) {
    for (const auto& c : lap_cases) {
        char out[16];
        std::memset(out, 'X', sizeof out);
        std::strcpy(out, c.before);
        EXPECT_EQ(laptime_from_name(c.name, out), 0);
        EXPECT_STREQ(out, c.after) << c.name;
        EXPECT_LT(strnlen(out, sizeof out), sizeof out) << c.name;
    }
}

TEST(CircuitFromName, TakesTheLastCharacterOfTheWholeName) {
    const struct {
        const char* name;
        int circuit;
    } cases[] = {
        {"D:\\GP2\\HOTLAPS\\T1_23_456.HLA", 1},
        {"LAP0_59_512.HLB", 2},
        {"lap.hlp", 16},
        {"LAP.HLQ", 0},
        {"LAP.HL1", 0},
        {"LAP.HL\x84", 0},  // above 127
        {"LAP.HL@", 0},     // '@' is 64: index 0
        {"", 0},
        {"x.hld", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(circuit_from_name(c.name), c.circuit) << c.name;
}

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
    copy_text(form_rec.hotlap_file, "LAP0_59_512.HLB");
    copy_text(form_rec.lap_time, "9:99.999");
    form_rec.circuit = 7;
    form_run run;
    auto& con = run.con;
    run.run();
    EXPECT_EQ(form_rec.circuit, 2);
    EXPECT_STREQ(form_rec.lap_time, "0:59.512");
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
    for (char* field : {form_rec.hotlap_file, form_rec.setup_file, form_rec.driver, form_rec.comment})
        std::strcpy(field, "NOWHERE/*");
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
    EXPECT_STREQ(form_rec.hotlap_file, "NOWHERE/*");
    EXPECT_STREQ(form_rec.driver, "NOWHERE/*");  // taken as typed
    EXPECT_EQ(con.keys().starved_reads, 0);
    form_rec = default_form();
}
