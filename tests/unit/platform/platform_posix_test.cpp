/*
 * Checks the POSIX side of the platform layer against the real system: opening and identifying
 * files, listing folders, holding back signals, and working out program and configuration paths.
 * Cases that touch files build them in a fresh scratch folder, call the platform function, then
 * look at both its error code and what is left on disk. Work that would disturb the test process
 * itself, such as a file size limit, raised signals or a changed HOME, runs in a child that
 * reports through its exit status or the signal that ended it. Helpers in the unnamed namespaces
 * set up the file kinds and gather folder entries for the tests below them.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/config_folder.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/paths.h"
#include "platform/posix/program_path.h"
#include "platform/signals.h"
#include "support/child_process.h"
#include "support/process_view.h"
#include "support/test_files.h"
#include "support/test_files_posix.h"

namespace {

using test_files::read_file;
using test_files::scratch_folder;
using test_files::write_file;

// What may stand at a name the program opens.
enum class planted { regular, fifo, folder, link_to_regular, link_to_fifo, dangling_link, nothing };

// Puts one kind of file system entry at the name inside the scratch folder. It returns void
// because the ASSERT macros need that; a failed one leaves plant only, and the calling test goes
// on.
void plant(const scratch_folder& d, const std::string& name, planted what) {
    const std::string path = d.at(name);
    switch (what) {
    case planted::regular: write_file(path, "bytes"); break;
    case planted::fifo: test_files::make_fifo(path, 0644); break;
    case planted::folder: mkdir(path.c_str(), 0755); break;
    // The link text is relative, so it is resolved from the link's own folder and the target stays
    // inside the scratch folder, where the test can read it back.
    case planted::link_to_regular:
        write_file(d.at("target"), "target bytes");
        ASSERT_EQ(symlink("target", path.c_str()), 0);
        break;
    case planted::link_to_fifo:
        test_files::make_fifo(d.at("pipe"), 0644);
        ASSERT_EQ(symlink("pipe", path.c_str()), 0);
        break;
    // Nothing is made at the target, so the test can tell from a later "nowhere" entry that an
    // open for writing went through the link.
    case planted::dangling_link: ASSERT_EQ(symlink("nowhere", path.c_str()), 0); break;
    case planted::nothing: break;
    }
}

// Uses lstat, so a link is reported as a link whatever it leads to, and a dangling one is still
// seen. A failed lstat counts as "none".
std::string kind_of(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "none";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISDIR(st.st_mode)) return "folder";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    return S_ISREG(st.st_mode) ? "regular" : "other";
}

}  // namespace

// Runs three opens in turn on the same name for each kind of entry. The fifo rows also show that
// an open does not wait: a plain blocking open of a fifo with no partner at the other end would
// hang the test here.
TEST(PlatformOpen, OnlyRegularFilesAndNoLinkWhereNoneIsFollowed) {
    struct row {
        planted what;
        int reading;            // open_for_reading, links followed
        int reading_no_follow;  // open_for_reading, no link followed
        int writing;            // open_for_writing
        const char* after;      // what stands at the name afterwards
    };
    // Zero means the open succeeds. The last row ends as "regular" although nothing was planted,
    // because opening for writing creates a missing file; the two reading opens before it must
    // already have given ENOENT.
    const row rows[] = {
        {planted::regular, 0, 0, 0, "regular"},
        {planted::fifo, platform::error_not_regular, platform::error_not_regular, platform::error_not_regular, "fifo"},
        {planted::folder, platform::error_not_regular, platform::error_not_regular, EISDIR, "folder"},
        {planted::link_to_regular, 0, platform::error_link, platform::error_link, "link"},
        {planted::link_to_fifo, platform::error_not_regular, platform::error_link, platform::error_link, "link"},
        // Writing through a dangling link would create its target.
        {planted::dangling_link, ENOENT, platform::error_link, platform::error_link, "link"},
        {planted::nothing, ENOENT, ENOENT, 0, "regular"},
    };
    for (const row& r : rows) {
        // The trace shows the enumerator's number, counted from 0 for regular, so a failure marked
        // 4 belongs to link_to_fifo.
        SCOPED_TRACE(int(r.what));
        // A new folder for each row keeps the target, the pipe and a file created by the writing
        // open from being found by the next row.
        scratch_folder d;
        plant(d, "NAME", r.what);
        const std::string path = d.at("NAME");
        platform::file f;
        EXPECT_EQ(platform::open_for_reading(path, f), r.reading);
        EXPECT_EQ(f.is_open(), r.reading == 0);
        EXPECT_EQ(platform::open_for_reading(path, f, false), r.reading_no_follow);
        // The same object is reused without a close. For link_to_regular the first open succeeds
        // and the next two fail with error_link, and is_open must then be false: a failed open
        // leaves no earlier file behind in f.
        EXPECT_EQ(platform::open_for_writing(path, f), r.writing);
        EXPECT_EQ(f.is_open(), r.writing == 0);
        f.close();
        EXPECT_EQ(kind_of(path), r.after);
        EXPECT_EQ(kind_of(d.at("nowhere")), "none") << "a link was written through";
        if (r.what == planted::link_to_regular) {
            EXPECT_EQ(read_file(d.at("target")), "target bytes");
        }
        if (r.what == planted::regular) {
            EXPECT_EQ(read_file(path), "bytes") << "opening for writing emptied it";
        }
    }
    EXPECT_EQ(platform::error_text(platform::error_link), "a symbolic link, not followed");
    EXPECT_EQ(platform::error_text(platform::error_not_regular), "not a regular file");
    EXPECT_EQ(platform::error_text(ENOENT), "No such file or directory");
}

TEST(PlatformReadWrite, AllTheBytesOrTheReason) {
    scratch_folder d;
    write_file(d.at("SHORT"), "12345");
    platform::file f;
    ASSERT_EQ(platform::open_for_reading(d.at("SHORT"), f), 0);
    char buf[84];
    // Starts at a value the file cannot give, so the 5 below must have been stored by read_all.
    // The buffer is larger than the file, and reaching the end early is success with a smaller
    // count, not an error.
    size_t got = 99;
    EXPECT_EQ(platform::read_all(f, buf, sizeof buf, got), 0);
    EXPECT_EQ(got, 5u);

    const std::string big(300000, 'b');
    write_file(d.at("BIG"), big);
    std::string whole;
    // Opens over the handle still held on SHORT; the comparison below would fail if f went on
    // reading the old file.
    ASSERT_EQ(platform::open_for_reading(d.at("BIG"), f), 0);
    EXPECT_EQ(platform::read_whole(f, whole), 0);
    EXPECT_EQ(whole, big);

    // Past the file size limit a write fails with the system's reason.
    const auto limited = test_child::run(
        [&] {
            platform::file out;
            if (platform::open_for_writing(d.at("LIMITED"), out) != 0) return 1;
            if (platform::write_all(out, big.data(), 1000) != 0) return 2;  // within the limit
            // The first 1000 bytes fit under the limit of 4096, so only 3096 of these 300000 can
            // be stored before the system refuses more. EFBIG must come back even though part of
            // the data was written.
            return platform::write_all(out, big.data(), big.size()) == EFBIG ? 0 : 3;
        },
        {.file_size_limit = 4096});
    if (limited.skipped) GTEST_SKIP() << limited.why_skipped;
    EXPECT_EQ(limited.status, 0);
    // The part that fitted stays in the file: 1000 + 3096 = 4096 bytes.
    EXPECT_EQ(read_file(d.at("LIMITED")).size(), 4096u);
}

// COPY has the same bytes as A but must have another identity, so contents play no part. HARD is a
// second name for the same file, and SOFT reaches it because identity_of follows links.
TEST(PlatformIdentity, TheSameFileByAnyOfItsNamesOnly) {
    scratch_folder d;
    write_file(d.at("A"), "same");
    write_file(d.at("COPY"), "same");
    ASSERT_EQ(test_files::hard_link(d.at("A"), d.at("HARD")), 0);
    ASSERT_EQ(symlink("A", d.at("SOFT").c_str()), 0);
    platform::file_id a, hard, copy, soft;
    ASSERT_EQ(platform::identity_of(d.at("A"), a), 0);
    ASSERT_EQ(platform::identity_of(d.at("HARD"), hard), 0);
    ASSERT_EQ(platform::identity_of(d.at("COPY"), copy), 0);
    ASSERT_EQ(platform::identity_of(d.at("SOFT"), soft), 0);  // links followed
    EXPECT_EQ(a, hard);
    EXPECT_EQ(a, soft);
    EXPECT_NE(a, copy);
    // A default id is unequal even to another default id, so two lookups that both failed can
    // never be taken for the same file.
    EXPECT_NE(platform::file_id{}, platform::file_id{}) << "an unknown id names no file";
    EXPECT_EQ(platform::identity_of(d.at("MISSING"), copy), ENOENT);

    platform::file f;
    platform::file_info info;
    ASSERT_EQ(platform::open_for_reading(d.at("HARD"), f), 0);
    ASSERT_EQ(platform::info_of(f, info), 0);
    // An id taken from an open handle must equal one taken from a path, here even through the
    // other hard link, or the two could not be compared.
    EXPECT_EQ(info.id, a);
    EXPECT_TRUE(info.regular);
    EXPECT_EQ(info.size, 4u);

    // look_at sees the link itself.
    platform::path_info at;
    ASSERT_EQ(platform::look_at(d.at("SOFT"), at), 0);
    EXPECT_EQ(at.kind, platform::file_kind::link);
    EXPECT_NE(at.id, a);
    // Unlike identity_of, which gives ENOENT for this name, look_at succeeds and reports the
    // absence as a kind. Callers have to test the kind, not just the return value.
    ASSERT_EQ(platform::look_at(d.at("MISSING"), at), 0);
    EXPECT_EQ(at.kind, platform::file_kind::none);
    // No write permission at all: not writable, for root too.
    test_files::set_mode(d.at("COPY"), 0444);
    ASSERT_EQ(platform::look_at(d.at("COPY"), at), 0);
    EXPECT_EQ(at.kind, platform::file_kind::regular);
    EXPECT_FALSE(at.writable);
    // Only the permission bits are in mode; the file type is told by kind.
    EXPECT_EQ(at.mode, 0444u);
}

namespace {

// Every entry of a folder, with whether it leads to a regular file.
struct folder_entry {
    std::string name;
    bool regular = false;
};
// Collects a whole folder through a reader that wants each name offered. The reader holds a
// reference to the caller's vector, which is cleared before the read, so a folder that cannot be
// opened leaves it empty rather than with the entries of an earlier call.
int list_folder(const std::string& path, std::vector<folder_entry>& out) {
    struct every_entry : platform::folder_reader {
        std::vector<folder_entry>& out;
        explicit every_entry(std::vector<folder_entry>& entries) : out(entries) {}
        bool wants(const char*) override { return true; }
        void take(const char* name, bool regular) override { out.push_back(folder_entry{name, regular}); }
    } reader(out);
    out.clear();
    return platform::read_folder(path, reader);
}

}  // namespace

TEST(PlatformFolder, ListsEachNameAndWhetherItLeadsToARegularFile) {
    scratch_folder d;
    write_file(d.at("FILE"), "x");
    write_file(d.at(".hidden"), "x");
    mkdir(d.at("FOLDER").c_str(), 0755);
    test_files::make_fifo(d.at("PIPE"), 0644);
    ASSERT_EQ(symlink("FILE", d.at("TO_FILE").c_str()), 0);
    ASSERT_EQ(symlink("FOLDER", d.at("TO_FOLDER").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", d.at("DANGLING").c_str()), 0);
    std::vector<folder_entry> entries;
    ASSERT_EQ(list_folder(d.path, entries), 0);
    std::vector<std::string> regular, other;
    // The system gives folder entries in no fixed order, so both lists are sorted before they are
    // compared. Links are followed for the regular flag: TO_FILE counts as regular, while
    // TO_FOLDER and DANGLING do not.
    for (const auto& e : entries) (e.regular ? regular : other).push_back(e.name);
    std::sort(regular.begin(), regular.end());
    std::sort(other.begin(), other.end());
    EXPECT_EQ(regular, (std::vector<std::string>{".hidden", "FILE", "TO_FILE"}));
    EXPECT_EQ(other, (std::vector<std::string>{"DANGLING", "FOLDER", "PIPE", "TO_FOLDER"}));
    EXPECT_EQ(list_folder(d.at("MISSING"), entries), ENOENT);
    EXPECT_TRUE(entries.empty());
}

// A reader sees every name but "." and "..", and only the entries it
// wants come back with what they are; running out of memory in take ends
// the listing with what was taken.
TEST(PlatformFolder, AReaderTakesOnlyTheEntriesItWants) {
    scratch_folder d;
    write_file(d.at("FILE"), "x");
    mkdir(d.at("FOLDER").c_str(), 0755);
    ASSERT_EQ(symlink("FILE", d.at("TO_FILE").c_str()), 0);
    ASSERT_EQ(symlink("FOLDER", d.at("TO_FOLDER").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", d.at("TO_NOWHERE").c_str()), 0);
    // Records the names offered to wants apart from those handed to take, so the test can see that
    // a refused name is asked about but never taken. Once room entries are held, the next take
    // throws as if memory had run out.
    struct links_only final : platform::folder_reader {
        std::vector<std::string> asked, taken;
        size_t room = SIZE_MAX;
        bool wants(const char* name) override {
            asked.push_back(name);
            // True only for names that begin with "TO_", since rfind from position 0 can match
            // nowhere else.
            return std::string(name).rfind("TO_", 0) == 0;
        }
        void take(const char* name, bool regular) override {
            if (taken.size() == room) throw std::bad_alloc();
            taken.push_back(std::string(name) + (regular ? " file" : " other"));
        }
    } reader;
    ASSERT_EQ(platform::read_folder(d.path, reader), 0);
    std::sort(reader.asked.begin(), reader.asked.end());
    std::sort(reader.taken.begin(), reader.taken.end());
    EXPECT_EQ(reader.asked, (std::vector<std::string>{"FILE", "FOLDER", "TO_FILE", "TO_FOLDER", "TO_NOWHERE"}));
    EXPECT_EQ(reader.taken, (std::vector<std::string>{"TO_FILE file", "TO_FOLDER other", "TO_NOWHERE other"}));

    links_only short_of_memory;
    // Three names match; the first is taken and the second take throws. read_folder must catch
    // that and still return 0, leaving exactly one entry, whichever the system listed first.
    short_of_memory.room = 1;
    EXPECT_EQ(platform::read_folder(d.path, short_of_memory), 0);
    EXPECT_EQ(short_of_memory.taken.size(), 1u);
    EXPECT_EQ(platform::read_folder(d.at("MISSING"), reader), ENOENT);
}

TEST(PlatformSignals, EndingSignalsWaitForTheGuardThenEndTheProgram) {
    // Each signal, raised while a file is being replaced, ends the program
    // only once the guard is gone: the work inside finishes first.
    std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1,
                                SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    signals.push_back(SIGSYS);
#ifdef SIGRTMIN
    signals.push_back(SIGRTMIN + 1);  // the real-time signals end the program too
#endif
    scratch_folder d;
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        // One marker for each signal number, so a file left by an earlier child cannot pass for
        // the work of this one.
        const std::string marker = d.at("done" + std::to_string(sig));
        // Empties the stdio buffers before the fork; otherwise the child would get a copy of the
        // pending text and could print it a second time.
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // An ignored signal stays ignored across fork, so the default action is set again;
            // without it a child of a run started under nohup would outlive SIGHUP.
            signal(sig, SIG_DFL);
            {
                platform::deferred_signals hold;
                // Raised before the marker is written: if the guard did not hold it back, the
                // child would end here and the parent would find no "finished".
                raise(sig);
                write_file(marker, "finished");
                // Made while the signal already waits, and destroyed before hold. If nesting lost
                // the signal, the child would reach _exit and WIFSIGNALED would be false in the
                // parent.
                platform::deferred_signals nested;  // guards nest
            }
            _exit(0);  // not reached: the signal ends the process here
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(read_file(marker), "finished");
    }
}

// Long work inside a guard can ask whether an ending signal waits for it,
// and stop early; only ending signals count, and only while they wait.
TEST(PlatformSignals, AWaitingEndingSignalIsToldInsideTheGuard) {
    const auto child = test_child::run([] {
        // Static because a lambda without captures is needed to serve as a signal handler, and
        // volatile sig_atomic_t because the handler writes it while the ordinary code reads it.
        static volatile sig_atomic_t came = 0;
        // A handler instead of the default action lets the child survive the delivery and check
        // what happened after the guard.
        signal(SIGTERM, [](int) { came = 1; });
        signal(SIGCHLD, SIG_DFL);
        // Each failed check sets its own bit, so the value returned tells which ones failed: 12
        // would be 4 + 8, the signal not told and its handler run too early. Zero means that all
        // held.
        int wrong = 0;
        {
            platform::deferred_signals hold;
            if (platform::ending_signal_pending()) wrong |= 1;
            raise(SIGCHLD);  // ends nothing
            if (platform::ending_signal_pending()) wrong |= 2;
            raise(SIGTERM);
            if (!platform::ending_signal_pending()) wrong |= 4;
            if (came) wrong |= 8;
        }
        // Leaving the guard must deliver the signal, so the handler has run by now, and a
        // delivered signal no longer counts as waiting.
        if (!came || platform::ending_signal_pending()) wrong |= 16;
        return wrong;
    });
    EXPECT_EQ(child.status, 0);
}

// A signal the run was started with ignored (nohup, a background job of a
// shell without job control) ends nothing, so it stops no work either; the
// others go on being told and delivered beside it.
TEST(PlatformSignals, ASignalIgnoredBeforeTheGuardIsNeitherToldNorDelivered) {
    const auto child = test_child::run([] {
        static volatile sig_atomic_t came = 0;
        signal(SIGUSR1, [](int) { came = 1; });
        int wrong = 0;
        // A signal ignored in one round stays ignored in the later ones, so by the last round all
        // five are ignored together. came is reset each time so that an earlier delivery of
        // SIGUSR1 cannot hide a missing one.
        for (int ignored : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM}) {
            signal(ignored, SIG_IGN);
            came = 0;
            {
                // The ignoring is set up before the guard is made, as it would be for a run that
                // inherited it.
                platform::deferred_signals hold;
                raise(ignored);
                if (platform::ending_signal_pending()) wrong |= 1;
                platform::deferred_signals nested;
                // Sent under two guards and beside the ignored signal: it must still be told as
                // waiting, and its handler must run once both guards are gone.
                raise(SIGUSR1);
                if (!platform::ending_signal_pending()) wrong |= 2;
            }
            if (!came) wrong |= 4;
            if (platform::ending_signal_pending()) wrong |= 8;
            sigset_t pending;
            sigpending(&pending);
            // The ignored signal must not be left pending in the process either, where it could be
            // delivered later if its action were changed.
            if (sigismember(&pending, ignored) == 1) wrong |= 16;
        }
        return wrong;
    });
    EXPECT_EQ(child.status, 0);
}

TEST(PlatformPaths, FolderAndNameOfAPath) {
    struct row {
        const char* path;
        const char* folder;
        const char* name;
    };
    // A bare name gives "." as its folder, and a file in the root keeps "/" instead of an empty
    // folder, so the folder part can be used as a path in each case.
    const row rows[] = {
        {"/home/player/gp2/pitcard.CFG", "/home/player/gp2", "pitcard.CFG"},
        {"/pitcard.CFG", "/", "pitcard.CFG"},
        {"gp2/LAP.HLA", "gp2", "LAP.HLA"},
        {"LAP.HLA", ".", "LAP.HLA"},
        {"C:\\GP2\\LAP.HLA", ".", "C:\\GP2\\LAP.HLA"},  // a backslash is part of a name here
    };
    for (const row& r : rows) {
        EXPECT_EQ(platform::folder_of(r.path), r.folder) << r.path;
        EXPECT_EQ(platform::name_of(r.path), r.name) << r.path;
    }
    EXPECT_EQ(platform::path_in("gp2", "LAP.HLA"), "gp2/LAP.HLA");
}

TEST(PlatformProgramPath, TheRunningFileWhateverArgv0Says) {
    // This name leads to no program, so a right answer has to come from the system and not from
    // the argument.
    const std::string own = platform::own_program_path("no-such-name");
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own[0], '/');
    platform::file_id self, running;
    ASSERT_EQ(platform::identity_of(own, self), 0);
    const std::string running_file = look_at_process(0).program;
    if (running_file.empty()) GTEST_SKIP() << "no /proc here to name the running file";
    ASSERT_EQ(platform::identity_of(running_file, running), 0);
    // Compared by identity and not by text, because the same file can be reached under differently
    // written paths.
    EXPECT_EQ(self, running);
}

TEST(PlatformProgramPath, Argv0AsTheShellFoundIt) {
    scratch_folder d;
    // The folder's path as it was given, which may still hold links; base below is the resolved
    // form. One row starts from this path and expects base, so links in the middle of a path must
    // be resolved too.
    const std::string real = d.path;
    // With a null buffer realpath allocates the result, which is why it is copied into a string
    // and then freed.
    char* resolved = realpath(d.path.c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    const std::string base(resolved);  // the scratch folder's path may hold links
    free(resolved);
    write_file(d.at("bin/pitcard"), "#!/bin/sh\n");
    test_files::set_mode(d.at("bin/pitcard"), 0755);
    write_file(d.at("bin/plain"), "not a program");
    test_files::set_mode(d.at("bin/plain"), 0644);
    mkdir(d.at("other").c_str(), 0755);
    write_file(d.at("other/plain"), "#!/bin/sh\n");
    test_files::set_mode(d.at("other/plain"), 0755);
    ASSERT_EQ(symlink("bin/pitcard", d.at("linked").c_str()), 0);

    const char* old_path = getenv("PATH");
    // Copied at once, since the pointer from getenv need not stay valid after the setenv below.
    const std::string saved = old_path ? old_path : "";
    // The order matters: "plain" is met first in bin, where its mode 0644 forbids running it, and
    // the search must go on to other, where it is 0755.
    setenv("PATH", (d.at("missing") + ":" + d.at("bin") + ":" + d.at("other")).c_str(), 1);
    test_files::current_folder inside{d.path};
    const struct {
        std::string argv0;
        std::string path;  // empty: no program found
    } rows[] = {
        {"pitcard", base + "/bin/pitcard"},   // along PATH, a missing folder passed by
        {"plain", base + "/other/plain"},     // the first one that may be run
        {"./linked", base + "/bin/pitcard"},  // from the current folder, links resolved
        {real + "/bin/../bin/pitcard", base + "/bin/pitcard"},
        {"nosuch", ""},
        {"./nosuch", ""},
        {"", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.argv0);
        EXPECT_EQ(platform::program_path_from_argv0(r.argv0.c_str()), r.path);
    }
    // The checks in the loop are EXPECT, which do not leave the test, so a failed row still gets
    // to this line and later tests find their PATH again.
    setenv("PATH", saved.c_str(), 1);
}

// The configuration folder from the environment, written plainly (so that
// making it makes no stray folder), and from the user database when the
// environment names no home.
TEST(PlatformConfigFolder, FromTheEnvironmentOrTheUserDatabaseWrittenPlainly) {
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    // The expected folder goes through plain_path as well, since the home in the user database may
    // itself be written with extra slashes. The table at the end of this test checks plain_path on
    // its own.
    const std::string from_database = platform::plain_path(std::string(entry->pw_dir) + "/.config");
    struct env_case {
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        std::string folder;
    };
    // XDG_CONFIG_HOME counts only when it is an absolute path; unset, empty or relative, it gives
    // way to HOME with "/.config" added. HOME is judged the same way before the user database is
    // asked. For "relative" and "/h/./x/.." the result is "/h/.config".
    const env_case cases[] = {
        {"/a/x/../y", "/h", "/a/y"},
        {"/a//b/./c/", "/h", "/a/b/c"},
        {"/../a", "/h", "/a"},
        {nullptr, "/", "/.config"},
        {"", "/home/p//", "/home/p/.config"},
        {"relative", "/h/./x/..", "/h/.config"},
        {nullptr, nullptr, from_database},
        {nullptr, "", from_database},
        {nullptr, "relative", from_database},
    };
    for (const env_case& c : cases) {
        SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        // The variables are changed in a child, so no case sees the settings of another and the
        // test process keeps its own HOME.
        const auto r = test_child::run([&] {
            if (c.xdg)
                setenv("XDG_CONFIG_HOME", c.xdg, 1);
            else
                unsetenv("XDG_CONFIG_HOME");
            if (c.home)
                setenv("HOME", c.home, 1);
            else
                unsetenv("HOME");
            return platform::user_config_folder() == c.folder ? 0 : 1;
        });
        EXPECT_EQ(r.status, 0) << "expected " << c.folder;
    }
    const struct {
        const char* path;
        const char* plain;
    } paths[] = {
        {"/", "/"}, {"//", "/"}, {"/a/b/../../..", "/"}, {"/a/./b//c/", "/a/b/c"}, {"a/../b", "a/../b"}, {"", ""},
    };
    // Going up from the root stays at the root, so "/a/b/../../.." gives "/". A relative path
    // comes back unchanged, as "a/../b" does, and so does an empty one.
    for (const auto& p : paths) EXPECT_EQ(platform::plain_path(p.path), p.plain) << p.path;
}
