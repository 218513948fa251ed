// The archive on file systems that refuse the calls its turns rest on,
// mounted for the test from the tests' own FUSE file system
// (tests/fuse/refusing_fs.cpp): one whose flock fails (a network file
// system without its lock service), and one without hard links and
// without a rename into a free name only. Runs at once on one archive
// there either keep every entry they report, or say that they could not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#if __has_include(<sys/prctl.h>)
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/turns.h"
#include "record/form_record.h"
#include "sheet/archive.h"
#include "sheet/sheet_writer.h"
#include "support/test_files.h"

namespace {

// The tests' file system mounted over a fresh folder for the object's life,
// its files kept in a backing folder beside it; why_not says why not when
// it could not be mounted here.
class refusing_mount {
public:
    explicit refusing_mount(const std::vector<const char*>& refusals) {
#ifndef PITCARD_REFUSING_FS
        (void)refusals;
        why_not = "the tests' refusing file system was not built (Debian: libfuse3-dev)";
#else
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            why_not = std::string("no /dev/fuse to mount the tests' file system: ") + std::strerror(errno);
            return;
        }
        mkdir(backing.c_str(), 0755);
        mkdir(path.c_str(), 0755);
        struct stat outside;
        if (stat(dir.path.c_str(), &outside) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
#ifdef PR_SET_PDEATHSIG
            // A test ended outright takes its mount with it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            std::vector<const char*> args{PITCARD_REFUSING_FS, backing.c_str(), path.c_str()};
            args.insert(args.end(), refusals.begin(), refusals.end());
            args.insert(args.end(), {"-f", "-s", nullptr});
            execv(PITCARD_REFUSING_FS, const_cast<char* const*>(args.data()));
            _exit(127);
        }
        // Mounted once the folder is on a device of its own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            struct stat inside;
            if (stat(path.c_str(), &inside) == 0 && inside.st_dev != outside.st_dev) return;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                why_not = "the tests' file system could not mount here (FUSE refused)";
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                why_not = "the tests' file system did not come up within 20 s";
                return;
            }
            platform::pause_ms(10);
        }
#endif
    }
    ~refusing_mount() {
        if (pid_ <= 0) return;
        // libfuse unmounts on its way out.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    refusing_mount(const refusing_mount&) = delete;
    refusing_mount& operator=(const refusing_mount&) = delete;

    test_files::scratch_folder dir{"pitcard-fuse"};
    const std::string backing = dir.at("backing");
    const std::string path = dir.at("mount");
    std::string why_not;

private:
    pid_t pid_ = -1;
};

// The entry names of an archive, sorted; empty when it cannot be read.
std::vector<std::string> entry_names(const std::string& archive) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!za) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names.emplace_back(zip_get_name(za, zip_uint64_t(i), 0));
    zip_discard(za);
    std::sort(names.begin(), names.end());
    return names;
}

// What one run at once said about the archive.
struct run_said {
    char letter;
    bool done = false;
    std::string reason;
};

// Sixteen runs, each with a hotlap of its own (GP2MON.HLA to GP2MON.HLP)
// and its Pitcard, add them to GP2MON.ZIP in folder at once.
std::vector<run_said> runs_at_once(const std::string& folder) {
    constexpr int runs = 16;
    for (int i = 0; i < runs; ++i)
        test_files::write_file(folder + "/GP2MON.HL" + char('A' + i), std::string(2000 + i, char('a' + i)));
    int go[2];
    if (pipe(go) != 0) return {};
    std::vector<pid_t> pids;
    std::vector<int> answers;
    for (int i = 0; i < runs; ++i) {
        int answer[2];
        if (pipe(answer) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            close(answer[0]);
            alarm(100);
            if (chdir(folder.c_str()) != 0) _exit(3);
            form_record form = default_form();
            const std::string name = std::string("GP2MON.HL") + char('A' + i);
            form.hotlap_file = name.c_str();
            const sheet_outcome sheet = make_sheet(form);
            char c;
            if (read(go[0], &c, 1) != 0) _exit(3);  // all start when the pipe closes
            archive_options options;
            options.lock_wait_ms = 90000;
            const step_result z = sheet.written ? zip_hotlap(form, sheet, options)
                                                : step_result::failed(name, "no Pitcard: " + sheet.result.reason);
            const std::string said = (z.ok ? "done " : "failed ") + z.reason;
            (void)!write(answer[1], said.data(), said.size());
            _exit(0);
        }
        close(answer[1]);
        pids.push_back(pid);
        answers.push_back(answer[0]);
    }
    close(go[0]);
    close(go[1]);
    std::vector<run_said> out;
    for (int i = 0; i < runs; ++i) {
        std::string said;
        char buf[512];
        for (ssize_t n; (n = read(answers[size_t(i)], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
        close(answers[size_t(i)]);
        waitpid(pids[size_t(i)], nullptr, 0);
        run_said r;
        r.letter = char('A' + i);
        r.done = said.compare(0, 5, "done ") == 0;
        r.reason = said.substr(said.find(' ') + 1);
        out.push_back(r);
    }
    return out;
}

// Every run that said "done" has both its entries in the archive.
void expect_every_done_run_kept(const std::vector<run_said>& said, const std::vector<std::string>& names) {
    for (const run_said& r : said) {
        if (!r.done) continue;
        for (const char* kind : {"HL", "HT"}) {
            const std::string entry = std::string("GP2MON.") + kind + r.letter;
            EXPECT_NE(std::find(names.begin(), names.end(), entry), names.end())
                << entry << ": its run said the archive was written";
        }
    }
}

}  // namespace

// Where flock fails, no run may say an update went in that another run's
// update could have undone: the first archive is made (where the name can
// be taken only while free), and the runs that would update it say why
// they did not; where the name cannot be taken so either, no archive, and
// no empty file left at its name.
TEST(ArchiveWithoutLocks, NoRunReportsAnUpdateThatCouldBeLost) {
    struct mount_case {
        std::vector<const char*> refusals;
        bool first_archive_made;
    };
    const mount_case cases[] = {
        {{"--no-flock"}, true},
        {{"--no-flock", "--no-link"}, false},
    };
    for (const mount_case& c : cases) {
        SCOPED_TRACE(c.refusals.size() == 1 ? "no flock" : "no flock, no link");
        refusing_mount fs(c.refusals);
        if (!fs.why_not.empty()) GTEST_SKIP() << fs.why_not;
        const std::vector<run_said> said = runs_at_once(fs.path);
        ASSERT_EQ(said.size(), 16u);
        const std::string archive = fs.backing + "/GP2MON.ZIP";
        const std::vector<std::string> names = entry_names(archive);
        EXPECT_EQ(test_files::exists(archive), c.first_archive_made);
        expect_every_done_run_kept(said, names);
        int done = 0;
        for (const run_said& r : said) {
            if (r.done) {
                ++done;
                continue;
            }
            EXPECT_EQ(r.reason, platform::error_text(platform::error_no_locks)) << "run " << r.letter;
        }
        EXPECT_EQ(done, c.first_archive_made ? 1 : 0);
        for (const std::string& name : test_files::folder_names(fs.backing))
            EXPECT_EQ(name.find(".new-"), std::string::npos) << "a temporary file left: " << name;
    }
}

// Where neither a hard link nor a rename into a free name only can be
// made, runs that make the first archive at once take turns as on any
// archive: every run's entries stay. Three rounds, each from no archive.
TEST(ArchiveWithoutFreeNameRenames, RunsMakingTheFirstArchiveAtOnceKeepEveryEntry) {
    refusing_mount fs({"--no-link"});
    if (!fs.why_not.empty()) GTEST_SKIP() << fs.why_not;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string folder = fs.path + "/r" + std::to_string(round);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::vector<run_said> said = runs_at_once(folder);
        ASSERT_EQ(said.size(), 16u);
        for (const run_said& r : said) EXPECT_TRUE(r.done) << "run " << r.letter << ": " << r.reason;
        const std::vector<std::string> names = entry_names(fs.backing + "/r" + std::to_string(round) + "/GP2MON.ZIP");
        EXPECT_EQ(names.size(), 32u);
        expect_every_done_run_kept(said, names);
        for (const std::string& name : test_files::folder_names(folder))
            EXPECT_EQ(name.find(".new-"), std::string::npos) << "a temporary file left: " << name;
    }
}
