// The settings file: the record's image, where the file lives, what the
// load and the save do with whatever stands at its name, and the save under
// faults (a full disk, a closed folder, the process killed part way).
// Faults and unprivileged cases run in a forked child, so limits, signals,
// the environment and the user stay there; a child that hangs is ended by
// its alarm and the case fails.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/settings_file.h"
#include "platform/command_line.h"
#include "record/form_fields.h"
#include "record/form_record.h"
#include "sheet/sheet_writer.h"
#include "support/form_image.h"
#include "support/test_files.h"
#include "support/test_files_posix.h"

namespace {

using test_files::folder_names;
using test_files::link_text;
using test_files::mode_of;
using test_files::read_bytes;
using test_files::write_file;

std::vector<uint8_t> image_of(const form_record& f) {
    std::vector<uint8_t> out(FORM_REC_SIZE);
    form_to_bytes(f, out.data());
    return out;
}

// Two records that differ in every text and number, so any mix of their
// images is neither of them.
form_record old_record() {
    form_record f = default_form();
    f.settings_path = std::string(field_named("settings_path")->size - 1, char('o'));
    f.hotlap_file = std::string(field_named("hotlap_file")->size - 1, char('o'));
    f.setup_file = std::string(field_named("setup_file")->size - 1, char('o'));
    f.lap_time = std::string(field_named("lap_time")->size - 1, char('o'));
    f.driver = std::string(field_named("driver")->size - 1, char('o'));
    f.email = std::string(field_named("email")->size - 1, char('o'));
    f.url = std::string(field_named("url")->size - 1, char('o'));
    f.comment = std::string(field_named("comment")->size - 1, char('o'));
    f.circuit = 4;
    f.throttle_help = 2;
    return f;
}

form_record new_record() {
    form_record f = default_form();
    f.hotlap_file = "NEW.HLA";
    f.driver = "New Driver";
    f.comment = std::string(field_named("comment")->size - 1, char('n'));
    f.circuit = 9;
    f.control = 3;
    return f;
}

// The user every unprivileged child runs as when the tests run as root.
constexpr uid_t nobody = 65534;

// A second unprivileged user, for the files one user plants for another.
constexpr uid_t player = 65533;

bool become(uid_t user) {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(gid_t(user)) == 0 && setuid(user) == 0;
}

bool drop_privileges() { return become(nobody); }

// Runs body in a child and returns its exit status (-1 when it died).
int in_child(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs body in a child (as nobody when unprivileged) and gives back the
// text it returned; nothing when the child could not become nobody, hung
// past its alarm or died.
std::optional<std::string> child_says_as(long user, const std::function<std::string()>& body);

std::optional<std::string> child_says(bool unprivileged, const std::function<std::string()>& body) {
    return child_says_as(unprivileged ? long(nobody) : -1, body);
}

// The same as user (-1: the tests' own).
std::optional<std::string> child_says_as(long user, const std::function<std::string()>& body) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        alarm(20);  // a wait that never ends is a failure, not a hung test
        if (user >= 0 && !become(uid_t(user))) _exit(77);
        const std::string said = body();
        (void)!write(out[1], said.data(), said.size());
        _exit(0);
    }
    close(out[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        said.append(buf, size_t(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return said;
}

// One step's outcome as a line of text: "ok", "ok (detail)", "kept
// (read-only)", "absent: reason", "declined" or "failed: reason".
std::string said(const step_result& r) {
    switch (r.kind) {
    case outcome_kind::done: return r.detail.empty() ? "ok" : "ok (" + r.detail + ")";
    case outcome_kind::kept_read_only: return "kept (read-only)";
    case outcome_kind::absent: return "absent: " + r.reason;
    case outcome_kind::declined: return "declined";
    case outcome_kind::failed: break;
    }
    return "failed: " + r.reason;
}

// Makes what the tests (as root) planted at path the player's (nobody's),
// as the player's own files are; nothing to do when the tests run as the
// player.
void give_to_player(const std::string& path) {
    if (geteuid() == 0) (void)!lchown(path.c_str(), nobody, nobody);
}

// The time of one save of the settings at cfg in microseconds, at least 1:
// the mean of five.
void time_a_save(const std::string& cfg, long& save_us) {
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(save_settings(cfg, old_record()).ok);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    save_us = ((t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000) / 5 + 1;
}

// Starts a child (pid) that runs set_up, then saves the new and the old
// record at cfg in turn for ever; returns once the saving has begun.
void start_saving(
    const std::string& cfg, pid_t& pid, const std::function<void()>& set_up = [] {}) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid = fork();
    if (pid == 0) {
        close(ready[0]);
        set_up();
        const form_record records[2] = {new_record(), old_record()};
        (void)!write(ready[1], "r", 1);
        for (unsigned i = 0;; ++i) save_settings(cfg, records[i % 2]);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
}

}  // namespace

TEST(FormRecord, ImageIsLittleEndianWithTheFieldOffsets) {
    form_record f = default_form();
    f.hotlap_file = "LAP.HLA";
    f.circuit = 0x1234;
    f.throttle_help = -2;
    uint8_t image[FORM_REC_SIZE];
    form_to_bytes(f, image);
    const std::string bytes(reinterpret_cast<const char*>(image), sizeof image);
    EXPECT_EQ(text_in(bytes, "hotlap_file"), "LAP.HLA");
    EXPECT_EQ(image[image_offset("circuit")], 0x34);
    EXPECT_EQ(image[image_offset("circuit") + 1], 0x12);
    EXPECT_EQ(choice_in(bytes, "throttle_help"), -2);
    EXPECT_EQ(choice_in(bytes, "steering_help"), 1);  // the default
    form_record back = default_form();
    form_from_bytes(back, image, sizeof image);
    EXPECT_EQ(back, f);
}

TEST(Settings, LoadCases) {
    test_files::scratch_folder dir{"pitcard-settings"};
    const std::string cfg = dir.at("pitcard.CFG");

    form_record f = default_form();
    const step_result missing = load_settings(cfg, f);  // missing: defaults stay
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.reason, "no settings file");
    EXPECT_EQ(missing.path, cfg);
    const form_record defaults = default_form();
    EXPECT_EQ(f, defaults);

    // 100 bytes: only the start of the record is replaced.
    std::vector<uint8_t> bytes(100, 'x');
    bytes[99] = 0;
    write_file(cfg, bytes);
    f = default_form();
    EXPECT_TRUE(load_settings(cfg, f).ok);
    EXPECT_EQ(std::string(f.settings_path), std::string(99, 'x'));
    EXPECT_EQ(f.hotlap_file[0], 0);
    EXPECT_EQ(f.steering_help, 1);

    // Longer than the record: the first FORM_REC_SIZE bytes count. No terminators
    // anywhere: every text is cut to its size less one.
    bytes.assign(700, 'A');
    write_file(cfg, bytes);
    f = default_form();
    EXPECT_TRUE(load_settings(cfg, f).ok);
    EXPECT_EQ(f.settings_path.size(), 127u);
    EXPECT_EQ(f.hotlap_file.size(), 79u);
    EXPECT_EQ(f.lap_time.size(), 15u);
    EXPECT_EQ(f.comment.size(), 59u);
    EXPECT_EQ(f.circuit, 0x4141);  // out of range: left for the form to bring back

    // Read-only files are read all the same.
    test_files::set_mode(cfg, 0444);
    f = default_form();
    EXPECT_TRUE(load_settings(cfg, f).ok);
    EXPECT_EQ(f.control, 0x4141);
}

// A settings file made by hand: control characters in its texts (a line
// end in the driver's name, a terminal's escape in the comment) come to the
// form, the screen and the Pitcard as stand-ins, never raw; the file names
// stay exact.
TEST(Settings, ControlCharactersInAHandMadeFileReachNoText) {
    test_files::scratch_folder dir{"pitcard-settings"};
    test_files::current_folder inside{dir.path};
    form_record made = default_form();
    made.hotlap_file = "LAP.HLA";
    made.lap_time = "1:2\t3.456";
    made.driver = "Jo\nhn\r";
    made.email = "a\x7f@b";
    made.url = "\x01url";
    made.comment = "\x1b[2Jfast";
    write_file("pitcard.CFG", image_of(made));
    write_file("LAP.HLA", "lap");

    form_record f = default_form();
    ASSERT_TRUE(load_settings(std::string("pitcard.CFG"), f).ok);
    EXPECT_EQ(f.lap_time, "1:2?3.456");
    EXPECT_EQ(f.driver, "Jo?hn?");
    EXPECT_EQ(f.email, "a?@b");
    EXPECT_EQ(f.url, "?url");
    EXPECT_EQ(f.comment, "?[2Jfast");
    EXPECT_EQ(f.hotlap_file, "LAP.HLA");

    const sheet_outcome sheet = make_sheet(f);
    ASSERT_TRUE(sheet.written) << sheet.result.reason;
    const std::string text = test_files::read_file("LAP.HTA");
    EXPECT_NE(text.find("Driver: Jo?hn?\r\n"), std::string::npos) << text;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare line feed at " << i;
        } else if (c != '\r') {
            EXPECT_FALSE(c < 32 || c == 127) << "control byte " << int(c) << " at " << i;
        }
    }
}

TEST(Settings, SaveWritesTheImageAndLeavesAReadOnlyFileAlone) {
    test_files::scratch_folder dir{"pitcard-settings"};
    const std::string cfg = dir.at("pitcard.CFG");
    form_record f = default_form();
    f.driver = "Player One";
    const step_result first = save_settings(cfg, f);
    ASSERT_TRUE(first.ok) << first.reason;
    EXPECT_EQ(first.path, cfg);
    auto image = read_bytes(cfg);
    ASSERT_EQ(image.size(), FORM_REC_SIZE);
    EXPECT_EQ(text_in(std::string(image.begin(), image.end()), "driver"), "Player One");

    f.driver = "Player Two";
    ASSERT_TRUE(save_settings(cfg, f).ok);
    EXPECT_EQ(text_in(test_files::read_file(cfg), "driver"), "Player Two");

    // Kept as the user made it: what was asked, so no failure.
    test_files::set_mode(cfg, 0444);
    f.driver = "Player Three";
    const step_result kept = save_settings(cfg, f);
    EXPECT_TRUE(kept.ok);
    EXPECT_EQ(kept.kind, outcome_kind::kept_read_only);
    EXPECT_EQ(text_in(test_files::read_file(cfg), "driver"), "Player Two");

    // Nothing is left behind beside the file.
    EXPECT_EQ(folder_names(dir.path), std::vector<std::string>{"pitcard.CFG"});

    const step_result nowhere = save_settings(dir.at("missing/pitcard.CFG"), f);
    EXPECT_FALSE(nowhere.ok);
    EXPECT_EQ(nowhere.reason, std::strerror(ENOENT));
}

// A name longer than the image holds goes out after the image and comes
// back whole; the image before it is still one an older copy reads.
TEST(Settings, ALongNameSavedIsReadBackWhole) {
    test_files::scratch_folder dir{"pitcard-settings"};
    const std::string cfg = dir.at("pitcard.CFG");
    form_record f = default_form();
    f.hotlap_file = "Grand Prix 2 Hot Laps/Season 2026 Championship/Round 01 Brazil/GP2BRA1_18_532.HLA";
    f.driver = "Player One";
    ASSERT_TRUE(save_settings(cfg, f).ok);
    const std::string file = test_files::read_file(cfg);
    ASSERT_GT(file.size(), FORM_REC_SIZE);
    EXPECT_EQ(text_in(file.substr(0, FORM_REC_SIZE), "hotlap_file"), "GP2BRA1_18_532.HLA");
    EXPECT_EQ(text_in(file.substr(0, FORM_REC_SIZE), "driver"), "Player One");
    form_record back = default_form();
    ASSERT_TRUE(load_settings(cfg, back).ok);
    EXPECT_EQ(back, f);
}

// A settings file with a second name (a hard link kept elsewhere by the
// user): the save reaches both names.
TEST(Settings, SaveKeepsAHardLinkToTheFile) {
    test_files::scratch_folder dir{"pitcard-settings"};
    const std::string cfg = dir.at("pitcard.CFG"), other = dir.at("backup.CFG");
    form_record f = default_form();
    f.driver = "Player One";
    ASSERT_TRUE(save_settings(cfg, f).ok);
    ASSERT_EQ(test_files::hard_link(cfg, other), 0);

    f.driver = "Player Two";
    const step_result saved = save_settings(cfg, f);
    ASSERT_TRUE(saved.ok) << saved.reason;
    for (const std::string& name : {cfg, other}) {
        SCOPED_TRACE(name);
        const auto image = read_bytes(name);
        ASSERT_EQ(image.size(), FORM_REC_SIZE);
        EXPECT_EQ(text_in(std::string(image.begin(), image.end()), "driver"), "Player Two");
    }
    EXPECT_EQ(folder_names(dir.path), (std::vector<std::string>{"backup.CFG", "pitcard.CFG"}));
}

TEST(Settings, PathLiesBesideTheProgram) {
    EXPECT_EQ(settings_path_for("/usr/local/bin/pitcard"), "/usr/local/bin/pitcard.CFG");
    EXPECT_EQ(settings_path_for("/opt/tools.v1/sheet"), "/opt/tools.v1/sheet.CFG");
    EXPECT_EQ(settings_path_for("/opt/gp2/pitcard.exe"), "/opt/gp2/pitcard.CFG");
    // A backslash is a character of a name here, no separator: the file
    // stays in the program's own folder, named after the program.
    EXPECT_EQ(settings_path_for("/home/p/C:\\GP2\\Tools/pitcard"), "/home/p/C:\\GP2\\Tools/pitcard.CFG");
    EXPECT_EQ(settings_path_for("/opt/pit\\card"), "/opt/pit\\card.CFG");
    EXPECT_EQ(settings_path_for("/opt/pit.v2\\card"), "/opt/pit.CFG");
    const std::string self = platform::own_program_path(nullptr);
    EXPECT_EQ(self.front(), '/');
    EXPECT_NE(self.find("unit_tests"), std::string::npos);
}

// Whatever stands at the settings path: what the start reads, what the end
// writes, and what lies on disk afterwards.
TEST(Settings, PlantedPathsAtLoadAndSave) {
    enum class after { new_image, old_image, nothing, fifo, folder };
    struct plant {
        const char* what;
        // Plants at "pitcard.CFG" in the folder "bin" (and maybe beyond it).
        std::function<void(const test_files::scratch_folder&)> make;
        bool closed_folder;  // "bin" is made read-only; the case runs as nobody
        const char* load;    // the load's outcome line
        bool loads_old;      // the old record was read over the defaults
        const char* save;    // the save's outcome line
        after at_name;       // what "bin/pitcard.CFG" holds afterwards
        const char* target;  // a link's target; what it holds afterwards is the new image
    };
    const std::string no_file = "absent: no settings file";
    const std::string not_regular = "failed: not a regular file";
    const std::string denied = std::string("failed: ") + std::strerror(EACCES);
    const auto old_file = [](const test_files::scratch_folder& d) {
        write_file(d.at("bin/pitcard.CFG"), image_of(old_record()));
    };
    // The player's own: what a closed-folder case (run as nobody) reads and keeps.
    const auto read_only_old_file = [&](const test_files::scratch_folder& d) {
        old_file(d);
        test_files::set_mode(d.at("bin/pitcard.CFG"), 0444);
    };
    const plant plants[] = {
        {"missing", [](auto&) {}, false, no_file.c_str(), false, "ok", after::new_image, nullptr},
        {"regular file", old_file, false, "ok", true, "ok", after::new_image, nullptr},
        {"read-only file", read_only_old_file, false, "ok", true, "kept (read-only)", after::old_image, nullptr},
        {"link to a file elsewhere",
         [](auto& d) {
             write_file(d.at("mine/pitcard.CFG"), image_of(old_record()));
             symlink("../mine/pitcard.CFG", d.at("bin/pitcard.CFG").c_str());
         },
         false, "ok", true, "ok", after::nothing, "mine/pitcard.CFG"},
        {"dangling link",
         [](auto& d) {
             mkdir(d.at("mine").c_str(), 0755);
             symlink("../mine/pitcard.CFG", d.at("bin/pitcard.CFG").c_str());
         },
         false, no_file.c_str(), false, "ok", after::nothing, "mine/pitcard.CFG"},
        {"FIFO", [](auto& d) { test_files::make_fifo(d.at("bin/pitcard.CFG"), 0666); }, false, not_regular.c_str(),
         false, "failed: not a regular file, left as it is", after::fifo, nullptr},
        {"folder", [](auto& d) { mkdir(d.at("bin/pitcard.CFG").c_str(), 0755); }, false, not_regular.c_str(), false,
         "failed: not a regular file, left as it is", after::folder, nullptr},
        {"closed folder, no file", [](auto&) {}, true, no_file.c_str(), false, denied.c_str(), after::nothing, nullptr},
        {"closed folder, writable file",
         [&](auto& d) {
             old_file(d);
             test_files::set_mode(d.at("bin/pitcard.CFG"), 0666);
         },
         true, "ok", true, "ok", after::new_image, nullptr},
        {"closed folder, read-only file", read_only_old_file, true, "ok", true, "kept (read-only)", after::old_image,
         nullptr},
    };
    for (const plant& p : plants) {
        SCOPED_TRACE(p.what);
        test_files::scratch_folder dir{"pitcard-settings"};
        test_files::set_mode(dir.path, 0755);
        ASSERT_EQ(mkdir(dir.at("bin").c_str(), 0777), 0);
        test_files::set_mode(dir.at("bin"), 0777);
        p.make(dir);
        if (p.closed_folder) {
            give_to_player(dir.at("bin/pitcard.CFG"));
            test_files::set_mode(dir.at("bin"), 0555);
        }
        const std::string cfg = dir.at("bin/pitcard.CFG");
        const std::string link_before = link_text(cfg);

        const std::optional<std::string> outcome = child_says(p.closed_folder, [&] {
            form_record f = default_form();
            const std::string load = said(load_settings(cfg, f));
            const bool old = image_of(f) == image_of(old_record());
            const bool untouched = image_of(f) == image_of(default_form());
            if (!old && !untouched) return std::string("a record neither old nor default");
            return load + "\n" + (old ? "old" : "defaults") + "\n" + said(save_settings(cfg, new_record()));
        });
        test_files::set_mode(dir.at("bin"), 0700);
        ASSERT_TRUE(outcome) << "the child hung, died or could not become nobody";
        EXPECT_EQ(*outcome, std::string(p.load) + "\n" + (p.loads_old ? "old" : "defaults") + "\n" + p.save);

        switch (p.at_name) {
        case after::new_image: EXPECT_EQ(read_bytes(cfg), image_of(new_record())); break;
        case after::old_image: EXPECT_EQ(read_bytes(cfg), image_of(old_record())); break;
        case after::nothing: break;
        case after::fifo: EXPECT_TRUE(S_ISFIFO(mode_of(cfg))); break;
        case after::folder: EXPECT_TRUE(S_ISDIR(mode_of(cfg))); break;
        }
        if (p.target) {
            EXPECT_EQ(link_text(cfg), link_before) << "the link stays as it was";
            EXPECT_EQ(read_bytes(dir.at(p.target)), image_of(new_record()));
            EXPECT_EQ(folder_names(dir.at("mine")), std::vector<std::string>{"pitcard.CFG"});
        }
        if (p.at_name == after::nothing && !p.target) {
            EXPECT_FALSE(test_files::exists(cfg));
        }
        const std::vector<std::string> names = folder_names(dir.at("bin"));
        EXPECT_EQ(names.size(), p.at_name == after::nothing && !p.target ? 0u : 1u) << "no temporary file left";
    }
}

// Files and links another user planted at the settings name, in a folder
// both may write (as /tmp, or a shared games folder): neither read, nor
// followed, nor written, for the player and for root alike; the player's
// own file and link, and root's read-only install file for reading, are.
TEST(Settings, FilesAndLinksOfAnotherUserAreNotUsed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    constexpr uid_t attacker = nobody;
    struct plant {
        const char* what;
        uid_t runs_as;
        // Plants shared/pitcard.CFG (and what it leads to) in the scratch
        // folder, whose home/ is the player's private folder.
        std::function<void(const test_files::scratch_folder&)> make;
        const char* load;
        const char* save;
        const char* untouched;  // a file that must keep its bytes, below the scratch folder
    };
    const std::string refused = "failed: belongs to another user";
    const std::string left = "failed: belongs to another user, left as it is";
    const std::string second = "failed: has more than one name, in a folder others may write";
    const std::string second_left = second + ", left as it is";
    const auto owned = [](const std::string& path, uid_t user, unsigned mode) {
        test_files::set_mode(path, mode);
        (void)!lchown(path.c_str(), user, gid_t(user));
    };
    const auto planted_link = [&](const test_files::scratch_folder& d, const char* to, uid_t by) {
        ASSERT_EQ(symlink(to, d.at("shared/pitcard.CFG").c_str()), 0);
        owned(d.at("shared/pitcard.CFG"), by, 0777);
    };
    const auto planted_file = [&](const test_files::scratch_folder& d, const std::string& name, uid_t by,
                                  unsigned mode) {
        write_file(d.at(name), image_of(old_record()));
        owned(d.at(name), by, mode);
    };
    const plant plants[] = {
        {"the attacker's link to the player's .bashrc", player,
         [&](auto& d) { planted_link(d, "../home/.bashrc", attacker); }, refused.c_str(), left.c_str(), "home/.bashrc"},
        {"the attacker's link to nothing yet in the player's folder", player,
         [&](auto& d) { planted_link(d, "../home/new.CFG", attacker); }, refused.c_str(), left.c_str(), nullptr},
        {"the attacker's file, writable by all", player,
         [&](auto& d) { planted_file(d, "shared/pitcard.CFG", attacker, 0666); }, refused.c_str(), left.c_str(),
         "shared/pitcard.CFG"},
        {"the player's link to the attacker's file", player,
         [&](auto& d) {
             planted_file(d, "shared/theirs.CFG", attacker, 0666);
             planted_link(d, "theirs.CFG", player);
         },
         refused.c_str(), left.c_str(), "shared/theirs.CFG"},
        {"root's file that others may write", player, [&](auto& d) { planted_file(d, "shared/pitcard.CFG", 0, 0666); },
         refused.c_str(), left.c_str(), "shared/pitcard.CFG"},
        {"root's read-only file: read, never written", player,
         [&](auto& d) { planted_file(d, "shared/pitcard.CFG", 0, 0644); }, "ok", left.c_str(), "shared/pitcard.CFG"},
        {"the player's link to the player's file", player,
         [&](auto& d) {
             planted_file(d, "home/mine.CFG", player, 0600);
             planted_link(d, "../home/mine.CFG", player);
         },
         "ok", "ok", nullptr},
        // Where the system lets anyone link to others' files (the BSDs,
        // fs.protected_hardlinks=0), the attacker's second name for the
        // player's own notes: the player's file by its owner, not by its name.
        {"a second name the attacker made for the player's notes", player,
         [&](auto& d) {
             planted_file(d, "home/notes.txt", player, 0644);
             write_file(d.at("home/notes.txt"), std::string(1240, 'n'));
             ASSERT_EQ(link(d.at("home/notes.txt").c_str(), d.at("shared/pitcard.CFG").c_str()), 0);
         },
         second.c_str(), second_left.c_str(), "home/notes.txt"},
        {"for root, the attacker's link to root's file", 0,
         [&](auto& d) {
             planted_file(d, "root.CFG", 0, 0600);
             planted_link(d, "../root.CFG", attacker);
         },
         refused.c_str(), left.c_str(), "root.CFG"},
    };
    for (const plant& p : plants) {
        SCOPED_TRACE(p.what);
        test_files::scratch_folder dir{"pitcard-owners"};
        test_files::set_mode(dir.path, 0755);
        ASSERT_EQ(mkdir(dir.at("shared").c_str(), 0777), 0);
        test_files::set_mode(dir.at("shared"), 01777);  // as /tmp: anyone makes files, only owners remove them
        ASSERT_EQ(mkdir(dir.at("home").c_str(), 0700), 0);
        write_file(dir.at("home/.bashrc"), "alias ls='ls -F'\n");
        owned(dir.at("home/.bashrc"), player, 0644);
        owned(dir.at("home"), player, 0700);
        p.make(dir);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string kept = p.untouched ? test_files::read_file(dir.at(p.untouched)) : "";
        const std::string cfg = dir.at("shared/pitcard.CFG");
        const std::string link_before = link_text(cfg);

        const std::optional<std::string> outcome = child_says_as(p.runs_as, [&] {
            form_record f = default_form();
            const std::string load = said(load_settings(cfg, f));
            const bool untouched = image_of(f) == image_of(default_form());
            return load + "\n" + (untouched ? "defaults" : "read") + "\n" + said(save_settings(cfg, new_record()));
        });
        ASSERT_TRUE(outcome) << "the child hung, died or could not change its user";
        const bool read = std::string(p.load) == "ok";
        EXPECT_EQ(*outcome, std::string(p.load) + "\n" + (read ? "read" : "defaults") + "\n" + p.save);
        if (p.untouched) {
            EXPECT_EQ(test_files::read_file(dir.at(p.untouched)), kept) << p.untouched;
        }
        EXPECT_EQ(link_text(cfg), link_before) << "a link stays as it was";
        EXPECT_FALSE(test_files::exists(dir.at("home/new.CFG"))) << "no file made through another's link";
        for (const std::string& folder : {dir.at("shared"), dir.at("home")})
            for (const std::string& name : folder_names(folder))
                EXPECT_EQ(name.find(".new-"), std::string::npos) << "a temporary file left: " << name;
    }
}

// A folder on the way to the settings that another user may write: the
// player's link there and one of the attacker's swap names (RENAME_EXCHANGE)
// over and over while the player loads and saves. Each link is judged by
// its owner and followed by its own text, never one link's owner with the
// other's text: the player's notes are never read nor written.
TEST(Settings, ALinkSwappedWhileItIsFollowedIsJudgedByItsOwnOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
#ifndef RENAME_EXCHANGE
    GTEST_SKIP() << "this system swaps no names (RENAME_EXCHANGE)";
#else
    constexpr uid_t attacker = nobody;
    test_files::scratch_folder dir{"pitcard-swap"};
    test_files::set_mode(dir.path, 0755);
    ASSERT_EQ(mkdir(dir.at("shared").c_str(), 0777), 0);
    test_files::set_mode(dir.at("shared"), 0777);  // anyone may rename anything in it
    ASSERT_EQ(mkdir(dir.at("home").c_str(), 0700), 0);
    const std::string notes = std::string(1240, 'n');
    write_file(dir.at("home/notes.txt"), notes);
    write_file(dir.at("home/mine.CFG"), image_of(old_record()));
    const std::string cfg = dir.at("shared/pitcard.CFG"), decoy = dir.at("shared/decoy");
    ASSERT_EQ(symlink("../home/mine.CFG", cfg.c_str()), 0);
    ASSERT_EQ(symlink("../home/notes.txt", decoy.c_str()), 0);
    for (const char* name : {"home", "home/notes.txt", "home/mine.CFG", "shared/pitcard.CFG"})
        ASSERT_EQ(lchown(dir.at(name).c_str(), player, player), 0) << name;
    ASSERT_EQ(lchown(decoy.c_str(), attacker, attacker), 0);

    const pid_t swapper = fork();
    if (swapper == 0) {
        alarm(60);
        if (!become(attacker)) _exit(77);
        for (;;) renameat2(AT_FDCWD, cfg.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE);
    }
    const std::optional<std::string> outcome = child_says_as(player, [&] {
        int read_notes = 0, saves = 0, refusals = 0;
        // At least 400 tries, and on until both links were met.
        for (int i = 0; i < 20000 && (i < 400 || saves == 0 || refusals == 0); ++i) {
            form_record f = default_form();
            const step_result load = load_settings(cfg, f);
            if (load.ok && f.driver[0] == 'n') ++read_notes;
            const step_result save = save_settings(cfg, new_record());
            save.ok ? ++saves : ++refusals;
        }
        return std::to_string(read_notes) + " " + std::to_string(saves) + " " + std::to_string(refusals);
    });
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    ASSERT_TRUE(outcome) << "the child hung, died or could not change its user";
    int read_notes = -1, saves = -1, refusals = -1;
    ASSERT_EQ(std::sscanf(outcome->c_str(), "%d %d %d", &read_notes, &saves, &refusals), 3) << *outcome;
    EXPECT_EQ(read_notes, 0) << "loads that read the player's notes, of " << saves + refusals;
    EXPECT_EQ(test_files::read_file(dir.at("home/notes.txt")), notes) << "the notes were saved over";
    // The swaps really raced: some saves met the attacker's link, some the player's.
    EXPECT_GT(saves, 0);
    EXPECT_GT(refusals, 0);
    for (const std::string& name : folder_names(dir.at("home")))
        EXPECT_EQ(name.find(".new-"), std::string::npos) << "a temporary file left: " << name;
#endif
}

// Where a run finds its settings, for the states of the program's folder
// and of the environment, and that the next run finds what this one saved.
TEST(Settings, FoundBesideTheProgramOrInTheConfigFolder) {
    struct place_case {
        const char* what;
        bool program_folder_open;
        const char* at_name;   // what stands beside the program: "", "file", "fifo", "link"
        const char* xdg;       // XDG_CONFIG_HOME: nullptr unset; "@" for the scratch's "xdg",
                               // "@path" for that path below the scratch folder
        bool home;             // HOME is the scratch's "home" (else unset)
        const char* expected;  // where the settings live, below the scratch folder
        const char* made;      // folders the run made (mode 0700), below the scratch folder
        bool saved;
    };
    const place_case cases[] = {
        {"open folder", true, "", "@", true, "bin/pitcard.CFG", "", true},
        {"closed folder, file there", false, "file", "@", true, "bin/pitcard.CFG", "", true},
        {"closed folder, FIFO there", false, "fifo", "@", true, "bin/pitcard.CFG", "", false},
        {"closed folder, link there", false, "link", "@", true, "bin/pitcard.CFG", "", true},
        {"closed folder, XDG set", false, "", "@", true, "xdg/pitcard/pitcard.CFG", "xdg/pitcard", true},
        {"closed folder, XDG empty", false, "", "", true, "home/.config/pitcard/pitcard.CFG",
         "home/.config home/.config/pitcard", true},
        {"closed folder, XDG unset", false, "", nullptr, true, "home/.config/pitcard/pitcard.CFG",
         "home/.config home/.config/pitcard", true},
        {"closed folder, XDG relative", false, "", "cfg", true, "home/.config/pitcard/pitcard.CFG",
         "home/.config home/.config/pitcard", true},
        {"closed folder, XDG through a ..", false, "", "@x/../xdg", true, "xdg/pitcard/pitcard.CFG", "xdg/pitcard",
         true},
        // ".." after a link is the folder above where the link leads, as
        // the system takes it, not the folder that holds the link.
        {"closed folder, XDG through a link and ..", false, "", "@hop/../cfg", true,
         "elsewhere/cfg/pitcard/pitcard.CFG", "elsewhere/cfg elsewhere/cfg/pitcard", true},
        // In a folder others may write, a second name of the player's notes
        // is not taken for the player's settings.
        {"open folder, a second name of another file there", true, "second name", "@", true, "xdg/pitcard/pitcard.CFG",
         "xdg/pitcard", true},
    };
    for (const place_case& c : cases) {
        SCOPED_TRACE(c.what);
        test_files::scratch_folder dir{"pitcard-place"};
        test_files::set_mode(dir.path, 0755);
        for (const char* open : {"bin", "home", "xdg", "elsewhere"}) {
            mkdir(dir.at(open).c_str(), 0777);
            test_files::set_mode(dir.at(open), 0777);
        }
        const std::string beside = dir.at("bin/pitcard.CFG");
        const std::string at_name = c.at_name;
        if (at_name == "file") {
            write_file(beside, image_of(old_record()));
            test_files::set_mode(beside, 0666);
        }
        if (at_name == "fifo") test_files::make_fifo(beside, 0666);
        if (at_name == "link") symlink("../elsewhere/pitcard.CFG", beside.c_str());
        const std::string notes = dir.at("elsewhere/notes.txt");
        write_file(notes, std::string(1240, 'n'));
        if (at_name == "second name") {
            ASSERT_EQ(link(notes.c_str(), beside.c_str()), 0);
        }
        mkdir(dir.at("elsewhere/inner").c_str(), 0777);
        test_files::set_mode(dir.at("elsewhere/inner"), 0777);
        symlink("elsewhere/inner", dir.at("hop").c_str());
        give_to_player(beside);  // the player's own, as a copy in their ~/bin
        if (!c.program_folder_open) test_files::set_mode(dir.at("bin"), 0555);

        const std::optional<std::string> outcome = child_says(true, [&] {
            const std::string xdg = !c.xdg || c.xdg[0] != '@' ? std::string(c.xdg ? c.xdg : "")
                                    : c.xdg[1]                ? dir.path + "/" + (c.xdg + 1)
                                                              : dir.at("xdg");
            if (c.xdg)
                setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
            else
                unsetenv("XDG_CONFIG_HOME");
            if (c.home)
                setenv("HOME", dir.at("home").c_str(), 1);
            else
                unsetenv("HOME");
            const std::string path = find_settings(dir.at("bin/pitcard")).path;
            const std::string save = said(save_settings(path, new_record()));
            // The next run looks in the same place and reads what was saved.
            const std::string again = find_settings(dir.at("bin/pitcard")).path;
            form_record f = default_form();
            const bool read_back = load_settings(again, f).ok && image_of(f) == image_of(new_record());
            return path + "\n" + save + "\n" + (again == path ? "same" : again) + "\n" +
                   (read_back ? "read back" : "not read");
        });
        test_files::set_mode(dir.at("bin"), 0700);
        ASSERT_TRUE(outcome) << "the child hung, died or could not become nobody";
        const std::string expected = dir.at(c.expected);
        const std::vector<std::string> lines = [&] {
            std::vector<std::string> out;
            size_t from = 0;
            for (size_t nl; (nl = outcome->find('\n', from)) != std::string::npos; from = nl + 1)
                out.push_back(outcome->substr(from, nl - from));
            out.push_back(outcome->substr(from));
            return out;
        }();
        ASSERT_EQ(lines.size(), 4u) << *outcome;
        EXPECT_EQ(lines[0], expected);
        EXPECT_EQ(lines[1].substr(0, 2), c.saved ? "ok" : "fa") << lines[1];
        EXPECT_EQ(lines[2], "same");
        EXPECT_EQ(lines[3], c.saved ? "read back" : "not read");
        for (std::string made = c.made; !made.empty();) {
            const size_t space = made.find(' ');
            const std::string folder = made.substr(0, space);
            made = space == std::string::npos ? "" : made.substr(space + 1);
            EXPECT_EQ(mode_of(dir.at(folder)) & 07777, 0700u) << folder;
        }
        if (std::string(c.made).empty()) {
            EXPECT_TRUE(folder_names(dir.at("xdg")).empty());
            EXPECT_TRUE(folder_names(dir.at("home")).empty());
        }
        EXPECT_FALSE(test_files::exists(dir.at("x"))) << "a folder made for a \"..\" of the path";
        EXPECT_FALSE(test_files::exists(dir.at("cfg"))) << "a \"..\" after a link taken off by its name";
        EXPECT_EQ(test_files::read_file(notes), std::string(1240, 'n'));
    }
}

// A program installed by the system's packages never writes beside itself,
// for root neither: the settings are the user's own in the configuration
// folder, and the administrator's file gives the starting values to a user
// who has none yet, read and never written.
TEST(Settings, ASystemInstallKeepsEverySettingsFileInTheUsersFolder) {
    struct row {
        const char* what;
        bool own_settings;     // the user has saved settings before
        bool system_defaults;  // the administrator made a starting file
        const char* read;      // the file read at start
    };
    const row rows[] = {
        {"first run, starting values from the administrator", false, true, "etc/pitcard.CFG"},
        {"first run, no starting values", false, false, "xdg/pitcard/pitcard.CFG"},
        {"the user's own settings before the administrator's", true, true, "xdg/pitcard/pitcard.CFG"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        test_files::scratch_folder dir{"pitcard-system"};
        for (const char* folder : {"bin", "etc", "xdg"}) mkdir(dir.at(folder).c_str(), 0755);
        // A program folder the user may write, with a file beside the program:
        // still not the place of a system install's settings.
        write_file(dir.at("bin/pitcard.CFG"), image_of(old_record()));
        if (r.system_defaults) write_file(dir.at("etc/pitcard.CFG"), image_of(old_record()));
        const settings_layout layout{true, dir.at("etc/pitcard.CFG")};
        const std::optional<std::string> outcome = child_says(false, [&] {
            setenv("XDG_CONFIG_HOME", dir.at("xdg").c_str(), 1);
            if (r.own_settings) {
                const settings_place first = find_settings(dir.at("bin/pitcard"), true, layout);
                if (!save_settings(first.path, new_record()).ok) return std::string("first save failed");
            }
            const settings_place place = find_settings(dir.at("bin/pitcard"), true, layout);
            form_record f = default_form();
            const bool loaded = load_settings(place, f).ok;
            const std::string saved = said(save_settings(place.path, new_record()));
            return place.path + "\n" + place.read_path + "\n" + (loaded ? "loaded" : "not loaded") + "\n" + saved;
        });
        ASSERT_TRUE(outcome) << "the child hung or died";
        EXPECT_EQ(*outcome, dir.at("xdg/pitcard/pitcard.CFG") + "\n" + dir.at(r.read) + "\n" +
                                (r.own_settings || r.system_defaults ? "loaded" : "not loaded") + "\nok");
        EXPECT_EQ(read_bytes(dir.at("bin/pitcard.CFG")), image_of(old_record())) << "written beside the program";
        if (r.system_defaults) {
            EXPECT_EQ(read_bytes(dir.at("etc/pitcard.CFG")), image_of(old_record()));
        }
        EXPECT_EQ(folder_names(dir.at("bin")), std::vector<std::string>{"pitcard.CFG"});
        EXPECT_EQ(read_bytes(dir.at("xdg/pitcard/pitcard.CFG")), image_of(new_record()));
    }
}

// A run that only reads the settings (pitcard --sheet) finds them in the
// configuration folder as a form run does, but makes nothing there.
TEST(Settings, FindingThemOnlyToReadMakesNoFolder) {
    test_files::scratch_folder dir{"pitcard-place"};
    test_files::set_mode(dir.path, 0755);
    for (const char* open : {"bin", "xdg"}) {
        mkdir(dir.at(open).c_str(), 0777);
        test_files::set_mode(dir.at(open), 0777);
    }
    test_files::set_mode(dir.at("bin"), 0555);
    const std::optional<std::string> outcome = child_says(true, [&] {
        setenv("XDG_CONFIG_HOME", dir.at("xdg").c_str(), 1);
        const std::string path = find_settings(dir.at("bin/pitcard"), false).path;
        form_record f = default_form();
        const std::string load = said(load_settings(path, f));
        const std::string made = folder_names(dir.at("xdg")).empty() ? "nothing made" : "made";
        // A form run, later, finds the same file and may save it there.
        const std::string again = find_settings(dir.at("bin/pitcard")).path;
        return path + "\n" + load + "\n" + made + "\n" + (again == path ? "same" : again) + "\n" +
               said(save_settings(again, new_record()));
    });
    test_files::set_mode(dir.at("bin"), 0700);
    ASSERT_TRUE(outcome) << "the child hung, died or could not become nobody";
    const std::string cfg = dir.at("xdg/pitcard/pitcard.CFG");
    EXPECT_EQ(*outcome, cfg + "\nabsent: no settings file\nnothing made\nsame\nok");
    EXPECT_EQ(mode_of(dir.at("xdg/pitcard")) & 07777, 0700u);
    EXPECT_EQ(test_files::read_file(cfg).size(), FORM_REC_SIZE);
}

// A killed save's temporary file beside the settings goes at the start of
// the next run that saves them; nothing else there does.
TEST(Settings, StartRemovesTheTemporariesOfAKilledSave) {
    test_files::scratch_folder dir{"pitcard-settings"};
    const std::string cfg = dir.at("pitcard.CFG");
    ASSERT_TRUE(save_settings(cfg, old_record()).ok);
    const int killed = in_child([&] {
        // The save's first name for its temporary file, left as a kill
        // between the write and the rename leaves it.
        const std::string temp = cfg + ".new-" + std::to_string(getpid()) + "-0";
        write_file(temp, image_of(new_record()));
        return 0;
    });
    ASSERT_EQ(killed, 0);
    dir.file("pitcard.CFG.txt", "mine");
    ASSERT_EQ(folder_names(dir.path).size(), 3u);
    // A run that will not save (--sheet) leaves the folder alone.
    EXPECT_EQ(find_settings(dir.at("pitcard"), false).path, cfg);
    EXPECT_EQ(folder_names(dir.path).size(), 3u);
    EXPECT_EQ(find_settings(dir.at("pitcard")).path, cfg);
    EXPECT_EQ(folder_names(dir.path), (std::vector<std::string>{"pitcard.CFG", "pitcard.CFG.txt"}));
    EXPECT_EQ(read_bytes(cfg), image_of(old_record()));
}

TEST(Settings, FailedSaveLeavesTheOldFileByteForByte) {
    struct fault {
        const char* what;
        rlim_t file_size_limit;  // RLIM_INFINITY: no limit
        bool folder_read_only;
        bool second_name;  // a hard link beside it: rewritten in place
        bool saved;        // a writable file in a closed folder is rewritten in place
    };
    // The rewrites in place write over the old bytes before they set the
    // length: a write that fails leaves the old record whole under every name.
    const fault faults[] = {
        {"disk full at once", 0, false, false, false},
        {"disk full after 100 bytes", 100, false, false, false},
        {"disk full one byte short", FORM_REC_SIZE - 1, false, false, false},
        {"folder not writable", RLIM_INFINITY, true, false, true},
        {"folder not writable, disk full at once", 0, true, false, false},
        {"folder not writable, disk full after 100 bytes", 100, true, false, false},
        {"a second name, disk full at once", 0, false, true, false},
        {"a second name, disk full after 100 bytes", 100, false, true, false},
        {"a second name, disk full one byte short", FORM_REC_SIZE - 1, false, true, false},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.what);
        test_files::scratch_folder dir{"pitcard-fault"};
        const std::string cfg = dir.at("pitcard.CFG");
        ASSERT_TRUE(save_settings(cfg, old_record()).ok);
        const std::vector<uint8_t> before = read_bytes(cfg);
        ASSERT_EQ(before, image_of(old_record()));
        // The file itself stays writable: only the folder or the disk says no.
        test_files::set_mode(cfg, 0666);
        const std::string other = dir.at("backup.CFG");
        if (f.second_name) {
            ASSERT_EQ(test_files::hard_link(cfg, other), 0);
        }
        const std::vector<std::string> names = f.second_name ? std::vector<std::string>{"backup.CFG", "pitcard.CFG"}
                                                             : std::vector<std::string>{"pitcard.CFG"};
        if (f.folder_read_only) give_to_player(cfg);
        // Closed, or open to this user alone (a second name in a folder
        // others may write is not rewritten at all).
        test_files::set_mode(dir.path, f.folder_read_only ? 0555 : 0700);

        int saved = in_child([&] {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
            if (f.file_size_limit != RLIM_INFINITY) {
                rlimit lim{f.file_size_limit, f.file_size_limit};
                if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 3;
            }
            if (f.folder_read_only && !drop_privileges()) return 3;
            const step_result r = save_settings(cfg, new_record());
            if (!r.ok && r.reason != std::strerror(EFBIG)) return 4;
            return r.ok ? 1 : 0;
        });
        test_files::set_mode(dir.path, 0700);
        EXPECT_EQ(saved, f.saved ? 1 : 0) << "the save must report what it did";
        EXPECT_EQ(read_bytes(cfg), f.saved ? image_of(new_record()) : before);
        if (f.second_name) {
            EXPECT_EQ(read_bytes(other), before) << "the second name";
        }
        EXPECT_EQ(folder_names(dir.path), names) << "no temporary file left behind";

        // With the fault gone the same save goes through (for the tests'
        // own user, whose the file is again).
        if (geteuid() == 0) (void)!lchown(cfg.c_str(), 0, 0);
        ASSERT_TRUE(save_settings(cfg, new_record()).ok);
        EXPECT_EQ(read_bytes(cfg), image_of(new_record()));
    }
}

// Two runs rewriting one file in place (it has a second name) at once, one
// of which fails part way (a full disk) and puts back what it read: that
// put-back never undoes the other's save. The failing run is stopped
// wherever it happens to be, the other saves meanwhile, and the failing
// one goes on; a stop that falls between its read and its put-back is the
// moment that shows the fault. (A stop while it holds the file's turn
// leaves nothing to see: the save would only wait, so that round goes on
// at once.)
TEST(Settings, AFailedRewriteInPlacePutsBackNoStaleBytes) {
    test_files::scratch_folder dir{"pitcard-turns"};
    const std::string cfg = dir.at("pitcard.CFG");
    ASSERT_TRUE(save_settings(cfg, old_record()).ok);
    ASSERT_EQ(test_files::hard_link(cfg, dir.at("backup.CFG")), 0);
    // Different from the old record in the first bytes, which are all the
    // failing run gets to write and put back.
    form_record winner = old_record();
    winner.settings_path = std::string(field_named("settings_path")->size - 1, 'B');
    int lost = 0, tried = 0;
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(save_settings(cfg, old_record()).ok);
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t failing = fork();
        if (failing == 0) {
            close(started[0]);
            alarm(20);
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{100, 100};  // every rewrite stops after 100 bytes
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(3);
            for (int k = 0;; ++k) {
                if (save_settings(cfg, new_record()).ok) _exit(4);  // it cannot succeed
                if (k == 0) (void)!write(started[1], "s", 1);
            }
        }
        close(started[1]);
        char c;
        ASSERT_EQ(read(started[0], &c, 1), 1);
        close(started[0]);
        // Stopped at moments spread over a few of its rewrites.
        usleep(useconds_t((long(round) * 7919) % 1500));
        kill(failing, SIGSTOP);
        int status = 0;
        ASSERT_EQ(waitpid(failing, &status, WUNTRACED), failing);
        const int probe = open(cfg.c_str(), O_RDONLY);
        const bool holds_turn = probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) != 0;
        if (probe >= 0) close(probe);
        step_result saved;
        if (!holds_turn) {
            ++tried;
            saved = save_settings(cfg, winner);
        }
        kill(failing, SIGCONT);
        // Ended as a run is, never in the middle of a rewrite.
        kill(failing, SIGTERM);
        ASSERT_EQ(waitpid(failing, &status, 0), failing);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << "the failing run ended on its own: " << status;
        if (holds_turn) continue;
        ASSERT_TRUE(saved.ok) << saved.reason;
        if (read_bytes(cfg) != image_of(winner)) ++lost;
    }
    EXPECT_GT(tried, 0);
    EXPECT_EQ(lost, 0) << "saves undone by another run's put-back, of " << tried;
}

// A signal the program handles (it ends the run, as the terminal's handlers
// do) waits until the save in progress is done: no temporary file is left
// and the file holds one image whole, however the signals fall.
TEST(Settings, HandledSignalWhileSavingLeavesNoTemporaryFile) {
    test_files::scratch_folder dir{"pitcard-fault"};
    const std::string cfg = dir.at("pitcard.CFG");
    const std::vector<uint8_t> images[2] = {image_of(old_record()), image_of(new_record())};
    ASSERT_TRUE(save_settings(cfg, old_record()).ok);
    long save_us = 0;
    ASSERT_NO_FATAL_FAILURE(time_a_save(cfg, save_us));

    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGALRM};
    for (int round = 0; round < 200; ++round) {
        pid_t pid = -1;
        ASSERT_NO_FATAL_FAILURE(start_saving(cfg, pid, [&] {
            struct sigaction end {};
            end.sa_handler = [](int) { _exit(0); };
            for (int s : signals) sigaction(s, &end, nullptr);
        }));
        usleep(useconds_t((long(round) * 7919) % (3 * save_us + 1)));
        kill(pid, signals[round % 4]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": the handler did not end the child";
        const std::vector<uint8_t> now = read_bytes(cfg);
        ASSERT_TRUE(now == images[0] || now == images[1]) << "round " << round;
        ASSERT_EQ(folder_names(dir.path), std::vector<std::string>{"pitcard.CFG"}) << "round " << round;
    }
}

TEST(Settings, KilledWhileSavingLeavesTheOldOrTheNewImage) {
    test_files::scratch_folder dir{"pitcard-fault"};
    const std::string cfg = dir.at("pitcard.CFG");
    const std::vector<uint8_t> images[2] = {image_of(old_record()), image_of(new_record())};
    ASSERT_TRUE(save_settings(cfg, old_record()).ok);

    // The moments of the kills spread over about three saves, however fast
    // this disk is.
    long save_us = 0;
    ASSERT_NO_FATAL_FAILURE(time_a_save(cfg, save_us));

    int seen[2] = {0, 0};
    for (int round = 0; round < 150; ++round) {
        pid_t pid = -1;
        ASSERT_NO_FATAL_FAILURE(start_saving(cfg, pid));
        usleep(useconds_t((long(round) * 7919) % (3 * save_us + 1)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        const std::vector<uint8_t> now = read_bytes(cfg);
        ASSERT_TRUE(now == images[0] || now == images[1])
            << "round " << round << ": " << now.size() << " bytes, neither image";
        ++seen[now == images[1]];
        // A later run still loads it.
        form_record loaded = default_form();
        ASSERT_TRUE(load_settings(cfg, loaded).ok);
        EXPECT_EQ(image_of(loaded), now);
    }
    // The kills fell both before and after renames.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    // The new image has a name only for the moment between being complete
    // and being renamed, so few killed saves leave a stray file (a named
    // temporary file written in place would stay behind after most).
    EXPECT_LT(folder_names(dir.path).size(), 1u + 150 / 4) << "stray temporary files beside the settings";
    // And the next start clears those few away.
    find_settings(dir.at("pitcard"));
    EXPECT_EQ(folder_names(dir.path), std::vector<std::string>{"pitcard.CFG"});
}

// Runs ending at once (two terminals, a script's parallel jobs) each save
// their own form over one settings file, replaced by a new file or, with a
// second name, rewritten in place: the file holds one run's image whole,
// then the image of a run that saves after them all, and no temporary
// file stays.
TEST(Settings, RunsSavingAtOnceLeaveOneWholeImageAndTheLastStands) {
    for (const bool second_name : {false, true}) {
        SCOPED_TRACE(second_name ? "rewritten in place" : "replaced");
        test_files::scratch_folder dir{"pitcard-parallel"};
        const std::string cfg = dir.at("pitcard.CFG");
        ASSERT_TRUE(save_settings(cfg, old_record()).ok);
        if (second_name) {
            ASSERT_EQ(test_files::hard_link(cfg, dir.at("backup.CFG")), 0);
        }
        constexpr int runs = 20;
        std::vector<std::vector<uint8_t>> images;
        for (int i = 0; i < runs; ++i) {
            form_record f = old_record();
            f.comment = std::string(field_named("comment")->size - 1, char('a' + i));
            f.circuit = int16_t(i);
            images.push_back(image_of(f));
        }
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> pids;
        for (int i = 0; i < runs; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                alarm(20);
                char c;
                if (read(go[0], &c, 1) != 0) _exit(3);  // all start when the pipe closes
                form_record f = default_form();
                form_from_bytes(f, images[size_t(i)].data(), FORM_REC_SIZE);
                // Many saves each, so that they overlap on any machine.
                for (int k = 0; k < 50; ++k)
                    if (!save_settings(cfg, f).ok) _exit(1);
                _exit(0);
            }
            pids.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        for (pid_t pid : pids) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed or hung";
        }
        const std::vector<uint8_t> now = read_bytes(cfg);
        EXPECT_NE(std::find(images.begin(), images.end(), now), images.end()) << "not one run's image whole";
        if (second_name) {
            EXPECT_EQ(read_bytes(dir.at("backup.CFG")), now);
        }
        ASSERT_TRUE(save_settings(cfg, new_record()).ok);
        EXPECT_EQ(read_bytes(cfg), image_of(new_record())) << "the last save stands";
        EXPECT_EQ(folder_names(dir.path), second_name ? (std::vector<std::string>{"backup.CFG", "pitcard.CFG"})
                                                      : std::vector<std::string>{"pitcard.CFG"});
    }
}
