// Replacing a file whole: what lies at the name before, the options, and
// what lies on disk afterwards. Cases that need a user without root's
// rights run in a child as nobody.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/replace.h"
#include "support/test_files.h"
#include "support/test_files_posix.h"

namespace {

using platform::at_link;
using test_files::folder_names;
using test_files::link_text;
using test_files::mode_of;
using test_files::read_file;
using test_files::write_file;

// Runs body in a child as the unprivileged user nobody (when the tests run
// as root) and gives its exit status; 77 when the user could not be taken.
int as_nobody(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pid that ran and has ended.
pid_t ended_pid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

}  // namespace

TEST(ReplaceFile, WhatLiesAtTheNameDecidesWhatIsWritten) {
    struct plant {
        const char* what;
        std::function<void(const test_files::scratch_folder&)> make;  // plants "T" (and more)
        at_link link;
        bool ok;
        const char* reason;        // our own reason when refused (empty: the system's)
        const char* written;       // the file that holds the new bytes ("" when none)
        const char* old_contents;  // what "T" reads afterwards when nothing was written there
    };
    // clang-format off
    const plant plants[] = {
        {"nothing", [](auto&) {}, at_link::refuse, true, "", "T", nullptr},
        {"a regular file", [](auto& d) { d.file("T", "old"); }, at_link::refuse, true, "", "T", nullptr},
        {"a read-only file", [](auto& d) { d.file("T", "old"); test_files::set_mode(d.at("T"), 0444); },
         at_link::replace_target, false, "read-only, left as it is", "", "old"},
        {"a link, refused", [](auto& d) { d.file("F", "old"); symlink("F", d.at("T").c_str()); },
         at_link::refuse, false, "a symbolic link, left as it is", "", "old"},
        {"a link, followed", [](auto& d) { d.file("F", "old"); symlink("F", d.at("T").c_str()); },
         at_link::replace_target, true, "", "F", nullptr},
        {"a chain of links into another folder",
         [](auto& d) {
             d.file("sub/F", "old");
             symlink("sub/L", d.at("T").c_str());
             symlink("F", d.at("sub/L").c_str());
         },
         at_link::replace_target, true, "", "sub/F", nullptr},
        {"a dangling link, followed", [](auto& d) { symlink("F", d.at("T").c_str()); },
         at_link::replace_target, true, "", "F", nullptr},
        {"a dangling link, refused", [](auto& d) { symlink("F", d.at("T").c_str()); },
         at_link::refuse, false, "a symbolic link, left as it is", "", nullptr},
        {"a link to a folder", [](auto& d) { mkdir(d.at("sub").c_str(), 0700); symlink("sub", d.at("T").c_str()); },
         at_link::replace_target, false, "not a regular file, left as it is", "", nullptr},
        {"a FIFO", [](auto& d) { test_files::make_fifo(d.at("T"), 0600); }, at_link::replace_target, false,
         "not a regular file, left as it is", "", nullptr},
        {"a folder", [](auto& d) { mkdir(d.at("T").c_str(), 0700); }, at_link::replace_target, false,
         "not a regular file, left as it is", "", nullptr},
        {"a link loop", [](auto& d) { symlink("T", d.at("T").c_str()); }, at_link::replace_target, false, "",
         "", nullptr},
    };
    // clang-format on
    for (const plant& p : plants) {
        SCOPED_TRACE(p.what);
        test_files::scratch_folder dir{"pitcard-replace"};
        p.make(dir);
        const mode_t before = mode_of(dir.at("T"));
        const std::string link_before = link_text(dir.at("T"));
        const std::vector<std::string> names_before = folder_names(dir.path);

        platform::replace_options options;
        options.link = p.link;
        const platform::replace_result r = platform::replace_file(dir.at("T"), "new bytes", 9, options);
        EXPECT_EQ(r.ok, p.ok) << r.reason;
        EXPECT_FALSE(r.in_place);
        if (p.ok) {
            EXPECT_EQ(r.written_path, dir.at(p.written));
            EXPECT_EQ(read_file(dir.at(p.written)), "new bytes");
            EXPECT_TRUE(r.reason.empty());
        } else {
            EXPECT_FALSE(r.reason.empty());
            EXPECT_NE(r.error, 0);
            if (*p.reason) {
                EXPECT_EQ(r.reason, p.reason);
            }
            EXPECT_EQ(mode_of(dir.at("T")), before) << "the name keeps what it was";
        }
        if (p.old_contents) {
            EXPECT_EQ(read_file(dir.at("T")), p.old_contents);
        }
        if (S_ISLNK(before)) {
            EXPECT_EQ(link_text(dir.at("T")), link_before) << "a link stays as it was";
        }
        // Nothing but the written file is new in the folder.
        std::vector<std::string> expected = names_before;
        const std::string written = p.written, top = written.substr(0, written.find('/'));
        if (p.ok && std::find(expected.begin(), expected.end(), top) == expected.end()) expected.push_back(top);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folder_names(dir.path), expected) << "no temporary file left";
    }
}

// A file with a second name (a hard link): asked to keep such links, the
// one file is rewritten, so both names read the new bytes; otherwise the
// name given gets a new file and the other name keeps the old one.
TEST(ReplaceFile, HardLinksAreKeptOnlyWhenAsked) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keeping hard links" : "not keeping them");
        test_files::scratch_folder dir{"pitcard-replace"};
        dir.file("sub/OTHER", "old");
        ASSERT_EQ(test_files::hard_link(dir.at("sub/OTHER"), dir.at("T")), 0);
        struct stat before {};
        ASSERT_EQ(stat(dir.at("T").c_str(), &before), 0);

        platform::replace_options options;
        options.keep_hard_links = keep;
        const platform::replace_result r = platform::replace_file(dir.at("T"), "new bytes", 9, options);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.in_place, keep);
        EXPECT_EQ(read_file(dir.at("T")), "new bytes");
        EXPECT_EQ(read_file(dir.at("sub/OTHER")), keep ? "new bytes" : "old");
        struct stat after {};
        ASSERT_EQ(stat(dir.at("T").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, keep);
        EXPECT_EQ(folder_names(dir.path), (std::vector<std::string>{"T", "sub"})) << "no temporary file left";
    }
}

TEST(ReplaceFile, KeepsTheOldFilesPermissionsAndGivesNewOnesTheUmask) {
    test_files::scratch_folder dir{"pitcard-replace"};
    const std::string old = dir.file("old", "x");
    test_files::set_mode(old, 0640);
    ASSERT_TRUE(platform::replace_file(old, "y", 1).ok);
    EXPECT_EQ(mode_of(old) & 07777, 0640u);

    const mode_t mask = umask(027);
    platform::replace_options options;
    options.new_file_mode = 0666;
    const bool made = platform::replace_file(dir.at("new"), "z", 1, options).ok;
    umask(mask);
    ASSERT_TRUE(made);
    EXPECT_EQ(mode_of(dir.at("new")) & 07777, 0640u);
    EXPECT_EQ(read_file(dir.at("new")), "z");
}

TEST(ReplaceFile, AClosedFolderRewritesAWritableFileInPlaceOnlyWhenAllowed) {
    struct closed_case {
        const char* what;
        bool file_exists;
        mode_t file_mode;
        bool in_place_allowed;
        bool ok;
        const char* contents_after;  // nullptr: no file
    };
    const closed_case cases[] = {
        {"writable file", true, 0666, true, true, "new"},
        {"writable file, in place not allowed", true, 0666, false, false, "old"},
        {"read-only file", true, 0444, true, false, "old"},
        {"no file", false, 0, true, false, nullptr},
    };
    for (const closed_case& c : cases) {
        SCOPED_TRACE(c.what);
        test_files::scratch_folder dir{"pitcard-replace"};
        const std::string target = dir.at("T");
        if (c.file_exists) {
            write_file(target, "old");
            test_files::set_mode(target, c.file_mode);
        }
        // A hard link shows whether the file was written through or replaced.
        if (c.file_exists) {
            ASSERT_EQ(test_files::hard_link(target, dir.at("H")), 0);
        }
        test_files::set_mode(dir.path, 0555);
        const int status = as_nobody([&] {
            platform::replace_options options;
            options.in_place_when_folder_is_closed = c.in_place_allowed;
            const platform::replace_result r = platform::replace_file(target, "new", 3, options);
            if (r.ok != c.ok) return 1;
            if (r.ok && !r.in_place) return 2;
            if (!r.ok && r.reason.empty()) return 3;
            return 0;
        });
        test_files::set_mode(dir.path, 0700);
        ASSERT_NE(status, 77) << "no unprivileged user";
        EXPECT_EQ(status, 0);
        if (c.contents_after) {
            EXPECT_EQ(read_file(target), c.contents_after);
            EXPECT_EQ(read_file(dir.at("H")), c.contents_after) << "in place: the same file";
        } else {
            EXPECT_FALSE(test_files::exists(target));
        }
        EXPECT_EQ(folder_names(dir.path).size(), c.file_exists ? 2u : 0u);
    }
}

TEST(ReplaceFile, StaleTemporariesOfEndedRunsGoOthersStay) {
    test_files::scratch_folder dir{"pitcard-replace"};
    const std::string target = dir.file("pitcard.CFG", "settings");
    const std::string dead = std::to_string(ended_pid());
    const std::string self = std::to_string(getpid());
    // Names of the replace's own pattern, written by runs that ended.
    const std::vector<std::string> stale = {
        "pitcard.CFG.new-" + dead + "-0",
        "pitcard.CFG.new-" + dead + "-aZ09xy",
        "pitcard.CFG.new-" + self + "-3",
    };
    for (const std::string& name : stale) dir.file(name, "half");
    // Everything else stays: a running writer's file, other names, things
    // that are not regular files.
    const std::vector<std::string> kept = {
        "pitcard.CFG",
        "pitcard.CFG.new-1-0",  // pid 1 runs for as long as the system does
        "pitcard.CFG.new-" + dead,
        "pitcard.CFG.new-" + dead + "-toolong7",
        "pitcard.CFG.new-x" + dead + "-0",
        "pitcard.CFG.old",
        "other.CFG.new-" + dead + "-0",
        "pitcard.CFG.new-" + dead + "-1",  // a folder
        "pitcard.CFG.new-" + dead + "-2",  // a link
    };
    for (size_t i = 1; i + 2 < kept.size(); ++i) dir.file(kept[i], "keep");
    mkdir(dir.at(kept[kept.size() - 2]).c_str(), 0700);
    symlink("pitcard.CFG", dir.at(kept.back()).c_str());

    EXPECT_EQ(platform::remove_stale_replacements(target), int(stale.size()));
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_names(dir.path), expected);
    EXPECT_EQ(read_file(target), "settings");

    // Through a link: the temporaries lie beside the link's target.
    test_files::scratch_folder other{"pitcard-replace"};
    const std::string link = other.at("pitcard.CFG");
    symlink(target.c_str(), link.c_str());
    dir.file("pitcard.CFG.new-" + dead + "-9", "half");
    EXPECT_EQ(platform::remove_stale_replacements(link), 1);
    EXPECT_EQ(folder_names(dir.path), expected);
}

// A file at the name that belongs to another user: said to be that user's
// when the user may not write it (not "read-only", which the user did not
// make it), replaced as any file when the user may, and never touched
// where only the user's own files are.
TEST(ReplaceFile, AnotherUsersFileIsSaidToBeTheirs) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    struct owned_case {
        const char* what;
        uid_t owner;  // the user runs as nobody
        unsigned mode;
        bool only_own;
        const char* reason;  // empty: replaced
    };
    const owned_case cases[] = {
        {"the user's own", 65534, 0644, false, ""},
        {"the user's own, read-only", 65534, 0444, false, "read-only, left as it is"},
        {"another user's", 0, 0644, false, "belongs to another user, left as it is"},
        {"another user's, read-only", 0, 0444, false, "belongs to another user, left as it is"},
        {"another user's that anyone may write", 0, 0666, false, ""},
        {"the same, where only the user's own count", 0, 0666, true, "belongs to another user, left as it is"},
    };
    for (const owned_case& c : cases) {
        SCOPED_TRACE(c.what);
        test_files::scratch_folder dir{"pitcard-owned"};
        test_files::set_mode(dir.path, 0777);
        const std::string target = dir.at("T");
        write_file(target, "old");
        ASSERT_EQ(chown(target.c_str(), c.owner, c.owner), 0);
        test_files::set_mode(target, c.mode);
        const int status = as_nobody([&] {
            platform::replace_options options;
            options.only_own = c.only_own;
            const platform::replace_result r = platform::replace_file(target, "new", 3, options);
            return r.ok == (c.reason[0] == 0) && r.reason == c.reason ? 0 : 1;
        });
        ASSERT_NE(status, 77) << "could not become nobody";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read_file(target), c.reason[0] ? "old" : "new");
        EXPECT_EQ(folder_names(dir.path), std::vector<std::string>{"T"});
    }
}
