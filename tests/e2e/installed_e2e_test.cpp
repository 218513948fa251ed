// The program as the system's package installs it, run where it lies (not
// a copy): a whole form run writes the Pitcard beside the hotlap and the
// settings in the user's configuration folder, and nothing beside the
// program. tests/package/check-packages.sh names the installed program in
// PITCARD_INSTALLED_PROGRAM and runs this as root and as a user; without
// it the test has nothing to run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>
#include <string>

#include "pitcard_e2e.h"
#include "support/test_files.h"

TEST(Installed, AFormRunWritesNothingBesideTheProgram) {
    const char* program = std::getenv("PITCARD_INSTALLED_PROGRAM");
    if (!program || !*program) GTEST_SKIP() << "no installed program named in PITCARD_INSTALLED_PROGRAM";
    const std::string program_folder = std::filesystem::path(program).parent_path().string();
    const std::vector<std::string> beside_before = test_files::folder_names(program_folder);

    temp_dir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string home = dir.file("home");
    std::filesystem::create_directory(home);
    test_files::write_file(dir.file("GP2MON1_23_456.HLF"), std::string(4096, 'L'));

    pty_options options;
    options.program = program;
    options.args = {"GP2MON1_23_456.HLF"};
    options.cwd = dir.path();
    options.env = {"HOME=" + home, "XDG_CONFIG_HOME"};
    pty_terminal t(options);
    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "y", zip_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "n", another_prompt)) << t.dump();
    t.send("n");
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 0);

    EXPECT_TRUE(test_files::exists(dir.file("GP2MON1_23_456.HTF")));
    EXPECT_EQ(test_files::read_file(home + "/.config/pitcard/pitcard.CFG").size(), FORM_REC_SIZE);
    EXPECT_EQ(test_files::folder_names(program_folder), beside_before) << "a file made beside the program";
}
