// The real program with odd things at its settings name: it starts without
// waiting on them, reads only a regular file, saves through a link and
// leaves anything else as it was; a killed save's temporary file goes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "pitcard_e2e.h"
#include "support/test_files.h"

namespace {

using test_files::link_text;

std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

}  // namespace

TEST(SettingsE2E, PlantedSettingsNamesAtStartAndEnd) {
    enum class after { fifo, folder, link_to_new, regular_new };
    struct plant {
        const char* what;
        std::function<void(const pitcard_session&)> make;
        const char* driver_shown;  // what the form's driver row shows: read or not
        after at_name;
    };
    const plant plants[] = {
        {"FIFO", [](auto& s) { ASSERT_EQ(test_files::make_fifo(s.settings_file(), 0600), 0); }, "", after::fifo},
        {"folder", [](auto& s) { ASSERT_EQ(mkdir(s.settings_file().c_str(), 0700), 0); }, "", after::folder},
        {"link",
         [](auto& s) {
             ASSERT_TRUE(write_file(s.dir().file("kept.CFG"), record_with_driver("Linked Driver")));
             ASSERT_EQ(symlink("kept.CFG", s.settings_file().c_str()), 0);
         },
         "Linked Driver", after::link_to_new},
        {"dangling link", [](auto& s) { ASSERT_EQ(symlink("kept.CFG", s.settings_file().c_str()), 0); }, "",
         after::link_to_new},
        {"a killed save's temporary file beside the settings",
         [](auto& s) {
             ASSERT_TRUE(write_file(s.settings_file(), record_with_driver("Stored Driver")));
             // Process 2^22 + 1 is above every default process id limit.
             ASSERT_TRUE(write_file(s.settings_file() + ".new-4194305-0", record_with_driver("Half")));
         },
         "Stored Driver", after::regular_new},
    };
    for (const plant& p : plants) {
        SCOPED_TRACE(p.what);
        pitcard_session s;
        ASSERT_TRUE(s.ready());
        p.make(s);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string before_link = link_text(s.settings_file());

        pty_terminal& t = s.start({"NEW.HLB"});
        ASSERT_TRUE(t.started()) << t.error();
        // A start that waited on the name would never reach the prompt.
        ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
        EXPECT_EQ(t.text(25, 16, 14), (std::string(p.driver_shown) + std::string(14, ' ')).substr(0, 14)) << t.dump();
        ASSERT_TRUE(answer_prompt(t, "n", another_prompt)) << t.dump();
        t.send("n");
        ASSERT_TRUE(t.wait_exit()) << t.dump();
        // A settings file that could not be saved may be reported in the
        // status; the run still ends by itself.
        EXPECT_TRUE(t.exit_code() == 0 || t.exit_code() == 1) << t.exit_code();

        struct stat st{};
        ASSERT_EQ(lstat(s.settings_file().c_str(), &st), 0);
        const std::string saved_to = s.dir().file("kept.CFG");
        switch (p.at_name) {
        case after::fifo: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
        case after::folder: EXPECT_TRUE(S_ISDIR(st.st_mode)); break;
        case after::link_to_new:
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            EXPECT_EQ(link_text(s.settings_file()), before_link);
            EXPECT_EQ(read_file(saved_to).size(), FORM_REC_SIZE);
            EXPECT_EQ(text_in(read_file(saved_to), "hotlap_file"), "NEW.HLB");
            break;
        case after::regular_new:
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(text_in(read_file(s.settings_file()), "hotlap_file"), "NEW.HLB");
            break;
        }
        // The program, its settings name and a link's target: nothing else.
        std::set<std::string> expected = {"pitcard", "pitcard.CFG"};
        if (p.at_name == after::link_to_new) expected.insert("kept.CFG");
        EXPECT_EQ(names_in(s.dir().path()), expected);
    }
}
