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
#include "support/test_files_posix.h"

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
        // Made by hand: a line end and a terminal's escape in the driver's
        // name show as stand-ins, never as the console's glyphs for them.
        {"a hand-made file with control characters in a text",
         [](auto& s) { ASSERT_TRUE(write_file(s.settings_file(), record_with_driver("Jo\nhn\x1b[2J"))); }, "Jo?hn?[2J",
         after::regular_new},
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

        struct stat st {};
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

namespace {

// The player of the shared-install cases, and another user who plants files.
constexpr long player = 65533;
constexpr long other_user = 65534;

// What the tests (as root) made becomes user's.
void give(const std::string& path, long user, unsigned mode) {
    test_files::set_mode(path, mode);
    (void)!::lchown(path.c_str(), uid_t(user), gid_t(user));
}

// A run of the session's program without a terminal, as user, in the
// session's folder with HOME at home and no XDG_CONFIG_HOME.
plain_run run_as(const pitcard_session& s, long user, const std::string& home, const std::vector<std::string>& args) {
    pty_options o;
    o.program = s.program();
    o.args = args;
    o.env = {"HOME=" + home, "XDG_CONFIG_HOME"};
    o.cwd = s.dir().path();
    o.run_as = user;
    return run_without_terminal(o);
}

// A form run through to its end (no Pitcard, no other hotlap) as user;
// gives the lines after the closing message.
std::vector<std::string> form_run_as(pitcard_session& s, long user, const std::string& home, const std::string& lap,
                                     std::string& driver_shown) {
    pty_options o;
    o.env = {"HOME=" + home, "XDG_CONFIG_HOME"};
    o.run_as = user;
    pty_terminal& t = s.start({lap}, o);
    std::vector<std::string> lines;
    if (!t.started() || !reach_prompt(t, sheet_prompt)) {
        ADD_FAILURE() << t.dump();
        return lines;
    }
    driver_shown = t.text(25, 16, 20);
    driver_shown.erase(driver_shown.find_last_not_of(' ') + 1);
    if (!answer_prompt(t, "n", another_prompt)) {
        ADD_FAILURE() << t.dump();
        return lines;
    }
    t.send("n");
    EXPECT_TRUE(t.wait_exit()) << t.dump();
    for (int row = 3; row <= t.rows(); ++row) {
        std::string line = t.text(1, row);
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) break;
        lines.push_back(line);
    }
    return lines;
}

std::string sheet_driver(const std::string& sheet) {
    const size_t at = sheet.find("Driver: ");
    return at == std::string::npos ? "(none)" : sheet.substr(at + 8, sheet.find('\r', at) - at - 8);
}

}  // namespace

// Installed by root for everyone: the file beside the program gives a new
// player's starting values and is never written by the player, whose own
// settings go to ~/.config/pitcard; once there, they are the ones read.
TEST(SettingsE2E, ASharedInstallGivesEachUserTheirOwnSettings) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to install for another user";
    pitcard_session s;
    ASSERT_TRUE(s.ready());
    test_files::set_mode(s.dir().path(), 0755);  // the install: root's, closed to the player
    const std::string installed = record_with_driver("Root Admin");
    ASSERT_TRUE(write_file(s.settings_file(), installed));
    test_files::set_mode(s.settings_file(), 0644);
    const std::string home = s.dir().file("home");
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    give(home, player, 0755);
    ASSERT_EQ(::mkdir(s.dir().file("laps").c_str(), 0755), 0);
    ASSERT_TRUE(write_file(s.dir().file("laps/GP2MON.HLD"), "lap"));
    give(s.dir().file("laps/GP2MON.HLD"), player, 0644);
    give(s.dir().file("laps"), player, 0755);
    const std::string mine = home + "/.config/pitcard/pitcard.CFG";
    const std::string starting = "Settings read: " + s.settings_file() + " (starting values)";

    // The first --sheet: the install's values, said so, and nothing made.
    const plain_run first = run_as(s, player, home, {"--sheet", "laps/GP2MON.HLD"});
    ASSERT_NE(first.exit_code(), 123) << "could not become the player";
    EXPECT_EQ(first.exit_code(), 0) << first.err;
    EXPECT_EQ(first.out, starting + "\nPitcard written: laps/GP2MON.HTD (no setup given)\n");
    EXPECT_EQ(sheet_driver(read_file(s.dir().file("laps/GP2MON.HTD"))), "Root Admin");
    EXPECT_FALSE(file_exists(home + "/.config"));

    // The form: starts from the install's values and saves the player's own.
    std::string driver;
    const std::vector<std::string> lines = form_run_as(s, player, home, "laps/GP2MON.HLD", driver);
    EXPECT_EQ(driver, "Root Admin");
    const std::string declined = "No Pitcard made for laps/GP2MON.HLD (the answer was not Y)";
    EXPECT_EQ(lines, (std::vector<std::string>{starting, declined, "Settings saved: " + mine}));
    EXPECT_EQ(read_file(s.settings_file()), installed) << "the install's file is never the player's to write";
    struct stat st {};
    ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(player));
    EXPECT_EQ(read_file(mine).size(), 556u);

    // From now on the player's own file counts, without a word about it.
    ASSERT_TRUE(write_file(mine, record_with_driver("Player One")));
    const plain_run own = run_as(s, player, home, {"--sheet", "laps/GP2MON.HLD"});
    EXPECT_EQ(own.exit_code(), 0) << own.err;
    EXPECT_EQ(own.out, "Pitcard written: laps/GP2MON.HTD (no setup given)\n");
    EXPECT_EQ(sheet_driver(read_file(s.dir().file("laps/GP2MON.HTD"))), "Player One");

    // Root, whose file it is, still reads and saves it beside the program.
    std::string root_driver;
    const std::vector<std::string> root_lines =
        form_run_as(s, -1, s.dir().file("roothome"), "laps/GP2MON.HLD", root_driver);
    EXPECT_EQ(root_driver, "Root Admin");
    EXPECT_EQ(root_lines, (std::vector<std::string>{declined, "Settings saved: " + s.settings_file()}));
    EXPECT_FALSE(file_exists(s.dir().file("roothome")));
}

// A copy of the program in a folder everyone may write, where another user
// planted the settings name as a link to the player's .bashrc: the player's
// run neither reads nor replaces .bashrc, says why, and keeps the player's
// settings in the player's own folder.
TEST(SettingsE2E, ALinkPlantedByAnotherUserIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    pitcard_session s;
    ASSERT_TRUE(s.ready());
    give(s.program(), player, 0755);
    give(s.dir().path(), 0, 0777);  // a shared games folder
    const std::string home = s.dir().file("home");
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    const std::string bashrc = home + "/.bashrc";
    ASSERT_TRUE(write_file(bashrc, "alias ls='ls -F'\n"));
    give(bashrc, player, 0644);
    give(home, player, 0700);
    ASSERT_EQ(::symlink(bashrc.c_str(), s.settings_file().c_str()), 0);
    give(s.settings_file(), other_user, 0777);

    std::string driver;
    const std::vector<std::string> lines = form_run_as(s, player, home, "GP2MON.HLD", driver);
    EXPECT_EQ(lines, (std::vector<std::string>{"Settings not read: " + s.settings_file() + ": belongs to another user",
                                               "No Pitcard made for GP2MON.HLD (the answer was not Y)",
                                               "Settings saved: " + home + "/.config/pitcard/pitcard.CFG"}));
    EXPECT_EQ(read_file(bashrc), "alias ls='ls -F'\n");
    EXPECT_EQ(link_text(s.settings_file()), bashrc);
}
