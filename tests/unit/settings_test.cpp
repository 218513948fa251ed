/*
 * Pins down the byte layout of the settings record and how it is loaded, saved and located.
 * Records start from default_form, pass through an image or a file in a scratch folder, and are
 * compared byte for byte or field by field. Loading overlays the file's bytes on the record passed
 * in, so the cases reset it first to tell loaded values from defaults.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "record/form_record.h"
#include "driver/settings_file.h"
#include "support/test_files.h"

namespace {

using test_files::read_bytes;
using test_files::write_file;

}  // namespace

TEST(FormRecord, ImageIsLittleEndianWithTheFieldOffsets) {
    form_record f = default_form();
    copy_text(f.hotlap_file, "LAP.HLA");
    f.circuit = 0x1234;
    f.throttle_help = -2;
    uint8_t image[FORM_REC_SIZE];
    form_to_bytes(f, image);
    // The settings path takes the first 128 bytes, so the hotlap name starts at 128. These offsets
    // are the file format: moving a field would make existing files load wrongly.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image + 128)), "LAP.HLA");
    EXPECT_EQ(image[288], 0x34);
    EXPECT_EQ(image[289], 0x12);
    // -2 is 0xFFFE in two's complement, stored low byte first.
    EXPECT_EQ(image[314], 0xFE);
    EXPECT_EQ(image[315], 0xFF);
    EXPECT_EQ(image[310], 1);  // steering help default
    form_record back = default_form();
    form_from_bytes(back, image, sizeof image);
    // Compares whole records, so bytes behind a text's terminator must survive the round trip as
    // well.
    EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
}

TEST(Settings, LoadCases) {
    test_files::scratch_folder dir{"pitcard-settings"};
    const std::string cfg = dir.at("pitcard.CFG");

    form_record f = default_form();
    EXPECT_FALSE(load_settings(cfg, f));  // missing: defaults stay
    const form_record defaults = default_form();
    EXPECT_EQ(std::memcmp(&f, &defaults, sizeof f), 0);

    // 100 bytes: only the start of the record is replaced.
    std::vector<uint8_t> bytes(100, 'x');
    // Ends the text at 99 characters. The file stops inside the 128-byte path, so the hotlap name
    // at 128 and the steering help at 310 keep their defaults.
    bytes[99] = 0;
    write_file(cfg, bytes);
    f = default_form();
    EXPECT_TRUE(load_settings(cfg, f));
    EXPECT_EQ(std::string(f.settings_path), std::string(99, 'x'));
    EXPECT_EQ(f.hotlap_file[0], 0);
    EXPECT_EQ(f.steering_help, 1);

    // Longer than the record: the first 556 bytes count. No terminators
    // anywhere: every text is cut to its size less one.
    bytes.assign(700, 'A');
    write_file(cfg, bytes);
    f = default_form();
    EXPECT_TRUE(load_settings(cfg, f));
    EXPECT_EQ(strlen(f.settings_path), 127u);
    EXPECT_EQ(strlen(f.hotlap_file), 79u);
    EXPECT_EQ(strlen(f.lap_time), 15u);
    EXPECT_EQ(strlen(f.comment), 59u);
    EXPECT_EQ(f.circuit, 0x4141);  // out of range: left for the form to bring back

    // Read-only files are read all the same.
    chmod(cfg.c_str(), 0444);
    f = default_form();
    EXPECT_TRUE(load_settings(cfg, f));
    EXPECT_EQ(f.control, 0x4141);
}

TEST(Settings, SaveWritesTheImageAndLeavesAReadOnlyFileAlone) {
    test_files::scratch_folder dir{"pitcard-settings"};
    const std::string cfg = dir.at("pitcard.CFG");
    form_record f = default_form();
    copy_text(f.driver, "Player One");
    ASSERT_TRUE(save_settings(cfg, f));
    auto image = read_bytes(cfg);
    ASSERT_EQ(image.size(), FORM_REC_SIZE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data() + 316)), "Player One");

    // The second save covers replacing an existing file, where the first had to create it.
    copy_text(f.driver, "Player Two");
    ASSERT_TRUE(save_settings(cfg, f));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read_bytes(cfg).data() + 316)), "Player Two");

    // The folder stays writable, so renaming a new file over this one could still succeed. The
    // save has to respect the file's own mode and report failure.
    chmod(cfg.c_str(), 0444);
    copy_text(f.driver, "Player Three");
    EXPECT_FALSE(save_settings(cfg, f));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read_bytes(cfg).data() + 316)), "Player Two");

    // Nothing is left behind beside the file.
    EXPECT_EQ(test_files::folder_names(dir.path), std::vector<std::string>{"pitcard.CFG"});

    // A folder that does not exist makes the save fail.
    EXPECT_FALSE(save_settings(dir.at("missing/pitcard.CFG"), f));
}

TEST(Settings, PathLiesBesideTheProgram) {
    EXPECT_EQ(settings_path_for("/usr/local/bin/pitcard"), "/usr/local/bin/pitcard.CFG");
    // The dot belongs to the folder, so .CFG is appended to the name and nothing is cut at
    // "tools".
    EXPECT_EQ(settings_path_for("/opt/tools.v1/sheet"), "/opt/tools.v1/sheet.CFG");
    EXPECT_EQ(settings_path_for("/opt/gp2/pitcard.exe"), "/opt/gp2/pitcard.CFG");
    // Even without an argv[0] the path must come out absolute. The last check relies on
    // "unit_tests" being part of the test program's path, so renaming that program can break it.
    const std::string self = own_executable_path(nullptr);
    EXPECT_EQ(self.front(), '/');
    EXPECT_NE(self.find("unit_tests"), std::string::npos);
}
