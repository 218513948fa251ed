// A whole session in a real terminal: the form from the first field to the
// last, the Pitcard, the ZIP, a second hotlap, and the settings found again
// by the next run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pitcard_e2e.h"
#include "record/form_fields.h"

namespace {

using key_bytes::enter;
using key_bytes::esc;
using key_bytes::right;

// The setup bytes behind the example block: wings 14/12, bars 3 and 4 ...
std::string example_setup() {
    std::string b(84, '\0');
    b[32] = 14;
    b[33] = 12;
    const char gears[] = {22, 28, 33, 38, 42, 46};
    std::memcpy(&b[34], gears, sizeof gears);
    b[41] = 52;
    const unsigned char groups[][4] = {{4, 4, 6, 6},     {9, 9, 11, 11},     {13, 13, 15, 15}, {6, 6, 8, 8},
                                       {10, 10, 12, 12}, {95, 95, 110, 110}, {40, 40, 20, 20}};
    for (int g = 0; g < 7; ++g)
        for (int w = 0; w < 4; ++w) b[48 + g * 4 + w] = char(groups[g][w]);
    b[76] = 3;
    b[78] = 4;
    return b;
}

struct CycleE2E : ::testing::Test {
    temp_dir dir;
    std::string program;

    void SetUp() override {
        program = copy_program(PITCARD_BINARY, dir.path());
        ASSERT_FALSE(program.empty());
        ASSERT_TRUE(write_file(dir.file("LAP0_59_512.HLB"), std::string(300, 'h')));
        ASSERT_TRUE(write_file(dir.file("LAP.CSB"), example_setup()));
    }

    pty_options options(std::vector<std::string> args) const {
        pty_options opt;
        opt.program = program;
        opt.args = std::move(args);
        opt.cwd = dir.path();
        return opt;
    }
};

// The text field at row is the one being edited: its cells in black on
// light grey, the cursor shown on its row.
bool text_field_active(const pty_terminal& t, int row) {
    const int last = row == 8 ? 36 : 74;  // the lap time is 12 cells wide, the others 50
    return t.attr(25, row) == 112 && t.attr(last, row) == 112 && t.cursor_visible() && t.cursor_row() == row;
}

// The option field at row is the one being chosen: the label in black on
// light grey, the value in yellow on blue, the cursor hidden.
bool option_field_active(const pty_terminal& t, int label_col, int row) {
    return t.attr(label_col, row) == 112 && t.attr(25, row) == 0x1E && !t.cursor_visible();
}

}  // namespace

TEST_F(CycleE2E, WholeSessionWritesSheetArchiveAndSettings) {
    pty_terminal t(options({"LAP0_59_512.HLB", "LAP.CSB"}));
    ASSERT_TRUE(t.started()) << t.error();

    // The hotlap field is active; every later value is blank.
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 4); })) << t.dump();
    EXPECT_EQ(t.text(25, 4, 50), "LAP0_59_512.HLB" + std::string(35, ' '));
    EXPECT_EQ(t.cursor_col(), 40);
    for (int row : {5, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19}) {
        EXPECT_EQ(t.text(25, row, 51), std::string(51, ' ')) << row;
        EXPECT_EQ(t.attr(25, row), 31) << row;
    }

    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 5); })) << t.dump();
    EXPECT_EQ(t.attr(25, 4), 31);  // left in the idle look
    EXPECT_EQ(t.text(25, 5, 7), "LAP.CSB");

    // The circuit comes from the name's last letter: B is Pacific.
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return option_field_active(t, 16, 7); })) << t.dump();
    EXPECT_EQ(t.text(16, 7, 22), "Circuit: Pacific      ");
    EXPECT_EQ(t.text(25, 8, 12), std::string(12, ' '));

    // The lap time comes from the name's digits.
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 8); })) << t.dump();
    EXPECT_EQ(t.text(25, 8, 8), "0:59.512");

    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return option_field_active(t, 7, 9); })) << t.dump();
    EXPECT_EQ(t.text(25, 9, 7), "Unknown");
    t.send(right);
    ASSERT_TRUE(t.wait_for_text(25, 9, "Yes    "));
    t.send(enter);

    // Keyboard control switches the steering and opposite-lock helps on.
    ASSERT_TRUE(wait_settled(t, [&] { return option_field_active(t, 9, 11); })) << t.dump();
    t.send(right);
    ASSERT_TRUE(t.wait_for_text(25, 11, "Keyboard"));
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return option_field_active(t, 10, 12); })) << t.dump();
    EXPECT_EQ(t.text(25, 12, 7), "On     ");
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return option_field_active(t, 5, 13); })) << t.dump();
    t.send(right);
    ASSERT_TRUE(t.wait_for_text(25, 13, "Off    "));
    t.send(enter);
    ASSERT_TRUE(wait_settled(t, [&] { return option_field_active(t, 10, 14); })) << t.dump();
    t.send(enter);

    const char* texts[] = {"Player One", "p1@example.org", "", "Dry track."};
    for (int i = 0; i < 4; ++i) {
        const int row = 16 + i;
        ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, row); })) << t.dump();
        t.send(texts[i]);
        ASSERT_TRUE(wait_settled(t, [&] { return t.cursor_col() == 25 + int(strlen(texts[i])); })) << t.dump();
        t.send(enter);
    }

    // Any field below the comment as offered.
    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    EXPECT_TRUE(t.cursor_visible());
    EXPECT_EQ(t.attr(5, 21), 31);
    t.send("y");
    ASSERT_TRUE(t.wait_for_text(5, 21, "Create ZIP file (Y/N) ? ")) << t.dump();
    t.send("Y");
    ASSERT_TRUE(t.wait_for_text(5, 21, "Process another Hotlap (Y/N) ? ")) << t.dump();

    const std::string sheet = read_file(dir.file("LAP0_59_512.HTB"));
    const std::string head =
        "Grand Prix 2 - Pitcard for LAP0_59_512.HLB\r\n"  // a long base name whole
        "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n\r\n"
        "Circuit: Pacific\r\nLaptime: 0:59.512\r\nPerformance Data: Yes\r\n\r\n"
        "Control: Keyboard\r\nSteering Help: On\r\nOpposite Lock Help: Off\r\nThrottle Help: On\r\n\r\n"
        "Driver: Player One\r\nEmail: p1@example.org\r\nUrl: \r\n\r\n"
        "-=-=-=-\r\n SETUP \r\n-=-=-=-\r\n\r\n"
        "Wings:  14F/12R  Gears:  22,28,33,38,42,46  Brake Bias: 56.500 %F\r\n";
    EXPECT_EQ(sheet.substr(0, head.size()), head);
    EXPECT_NE(sheet.find("\r\n-=-=-=-\r\n NOTES \r\n-=-=-=-\r\n\r\nDry track.\r\n"), std::string::npos);

    // The archive holds the hotlap and its sheet.
    ASSERT_TRUE(file_exists(dir.file("LAP0_59_512.ZIP")));
    FILE* list = popen(("cd '" + dir.path() + "' && unzip -Z1 LAP0_59_512.ZIP").c_str(), "r");
    std::string names;
    char line[256];
    while (fgets(line, sizeof line, list)) names += line;
    pclose(list);
    EXPECT_EQ(names, "LAP0_59_512.HLB\nLAP0_59_512.HTB\n");

    // Another hotlap: the values carry over. Esc leaves each field as it is.
    t.send("y");
    ASSERT_TRUE(wait_settled(t, [&] { return text_field_active(t, 4); })) << t.dump();
    EXPECT_EQ(t.text(25, 4, 15), "LAP0_59_512.HLB");
    EXPECT_EQ(t.text(25, 16, 10), "          ");  // blank until reached
    const std::vector<const form_field*> below = fields_on_form();
    for (size_t i = 1; i < below.size(); ++i) {
        const form_field& f = *below[i];
        t.send(esc);
        ASSERT_TRUE(wait_settled(t,
                                 [&] {
                                     return f.kind == field_kind::choice
                                                ? option_field_active(t, label_column(f), f.row)
                                                : text_field_active(t, f.row);
                                 }))
            << f.name << "\n"
            << t.dump();
    }
    EXPECT_EQ(t.text(25, 16, 10), "Player One");
    // Keyboard control puts the opposite-lock help back on in every cycle.
    EXPECT_EQ(t.text(25, 13, 7), "On     ");
    t.send(esc);
    ASSERT_TRUE(t.wait_for_text(5, 21, "Create Pitcard (Y/N) ? ")) << t.dump();
    t.send("n");
    ASSERT_TRUE(t.wait_for_text(5, 21, "Process another Hotlap (Y/N) ? ")) << t.dump();
    t.send("n");
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 0);
    EXPECT_EQ(t.text(1, 1, 39), "Thank you for using the Pitcard Creator");

    const std::string settings = read_file(dir.file("pitcard.CFG"));
    ASSERT_EQ(settings.size(), FORM_REC_SIZE);
    EXPECT_EQ(text_in(settings, "hotlap_file"), "LAP0_59_512.HLB");
    EXPECT_EQ(text_in(settings, "setup_file"), "LAP.CSB");
    EXPECT_EQ(text_in(settings, "driver"), "Player One");
    EXPECT_EQ(text_in(settings, "comment"), "Dry track.");
    EXPECT_EQ(choice_in(settings, "control"), 1);  // keyboard
    EXPECT_EQ(settings[312], 1);                   // opposite lock help on again

    // The next run starts from the saved form.
    pty_terminal again(options({}));
    ASSERT_TRUE(wait_settled(again, [&] { return text_field_active(again, 4); })) << again.dump();
    EXPECT_EQ(again.text(25, 4, 15), "LAP0_59_512.HLB");
    again.send(enter);
    ASSERT_TRUE(wait_settled(again, [&] { return text_field_active(again, 5); })) << again.dump();
    EXPECT_EQ(again.text(25, 5, 7), "LAP.CSB");
    again.send("\x03");  // Ctrl-C: ends at once, nothing saved
    ASSERT_TRUE(again.wait_exit());
    EXPECT_EQ(read_file(dir.file("pitcard.CFG")), settings);
}
