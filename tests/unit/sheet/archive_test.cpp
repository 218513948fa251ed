/*
 * Checks the step that packs a hotlap and its sheet into a ZIP archive in the current folder,
 * mostly by reading the result back with zipinfo and unzip. The usual path is fixed: hotlap()
 * writes the file and puts its path in the record, make_sheet writes the sheet and returns an
 * outcome, and zip_hotlap takes the record with that outcome. The order matters, because the
 * outcome tells the step whether a file at the sheet's name may go in. Cases that need a lesser
 * user, a size limit or a deadly signal run the step in a child process, so the test process keeps
 * its own state.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "record/form_record.h"
#include "sheet/archive.h"
#include "sheet/sheet_writer.h"
#include "support/child_process.h"
#include "support/test_files.h"

// POSIX leaves it to the program to declare this; run_tool hands it on, so a tool sees the same
// PATH and locale as the test.
extern char** environ;

namespace {

using test_files::exists;
using test_files::read_file;
using test_files::snapshot;
using test_files::write_file;

// Runs a tool without a shell and gives its standard output; *status gets
// its exit status.
std::string run_tool(const std::vector<std::string>& args, int* status = nullptr) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must outlive the spawn. The cast is
    // there because posix_spawnp takes char* const[], and the null pushed afterwards ends the
    // list.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end and errors go to /dev/null, so a
    // tool's complaints do not mix with the text that is compared.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end before reading: read gives 0 only when no write end
    // is open, and the loop below would otherwise wait forever.
    close(fds[1]);
    std::string out;
    char buf[4096];
    // Read to the end before waiting. A tool with more output than the pipe can hold blocks until
    // somebody reads, so waiting for its exit first could hang both.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int st = -1;
    if (rc == 0) waitpid(pid, &st, 0);
    // -1 stands for a tool that could not be started as well as for one ended by a signal.
    if (status) *status = rc == 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// getline drops the newline and gives no empty last line, so "a\nb\n" becomes two lines.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The entry names as Debian's zipinfo lists them, sorted.
std::vector<std::string> entries(const std::string& archive) {
    int status = 0;
    std::vector<std::string> names = split_lines(run_tool({"zipinfo", "-1", archive}, &status));
    EXPECT_EQ(status, 0) << "zipinfo could not read " << archive;
    // Sorting takes the order inside the archive out of the comparison. Duplicates stay in the
    // list, so an entry added twice instead of replaced is noticed.
    std::sort(names.begin(), names.end());
    return names;
}

// An entry's bytes as Debian's unzip extracts them.
std::string extracted(const std::string& archive, const std::string& entry) {
    int status = 0;
    // With -p unzip writes only the entry's bytes. It takes the entry name as a pattern, so a name
    // with *, ? or [ in it could match something else; the names used here have none.
    std::string out = run_tool({"unzip", "-p", archive, entry}, &status);
    EXPECT_EQ(status, 0) << "unzip -p " << entry;
    return out;
}

// Every case runs in a fresh folder of its own, which is the current one.
struct ZipHotlap : ::testing::Test {
    // dir must come before inside, which is built from its path. Members are destroyed in reverse,
    // so inside ends while the folder still exists.
    test_files::scratch_folder dir{"pitcard-archive"};
    test_files::current_folder inside{dir.path};
    form_record form;
    sheet_outcome sheet;  // what the sheet writer did in this cycle

    void SetUp() override { form = default_form(); }

    // A hotlap on disk (path in UTF-8 where the record holds code page 437).
    void hotlap(const char* record_path, const std::string& disk_path, const std::string& bytes) {
        // The two paths differ where the record's spelling is not the disk's:
        // "C:\\GP2\\GP2MON.HLA" in the record is "C:/GP2/GP2MON.HLA" here. The sheet member is not
        // touched, so a case calls make_sheet afterwards.
        write_file(disk_path, bytes);
        copy_text(form.hotlap_file, record_path);
    }
};

// Seven is odd, so each run of 256 bytes holds every value once, including zero, CR and LF, and a
// text conversion or a stop at a zero byte would show. The i / 256 term shifts each run by one:
// byte 0 is 0, byte 256 is 1793 & 0xFF = 1.
std::string binary_bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 256) & 0xFF);
    return s;
}

}  // namespace

TEST(ArchiveName, Table) {
    struct row {
        const char* hotlap;
        const char* archive;  // null: no archive name
    };
    // The name is the part after the last slash or backslash, without its last extension, with
    // ".ZIP" added and its case kept. "GP2\\" and ".HLA" have no base name left after that, so
    // they give no archive name.
    const row rows[] = {
        {"C:\\GP2\\GP2MON.HLA", "GP2MON.ZIP"},
        {"c:\\gp2\\lap1.hla", "lap1.ZIP"},
        {"LAPFILE", "LAPFILE.ZIP"},
        {"ABCDEFGHIJ.HLA", "ABCDEFGHIJ.ZIP"},  // a long base name whole
        {"  sub/dir/Mon.hla", "Mon.ZIP"},
        {"A.B.HLA", "A.B.ZIP"},  // a dot inside the base name stays
        {"LONGNAME.X.HLA", "LONGNAME.X.ZIP"},
        {"LAPS/GP2MON1_23_456.HLA", "GP2MON1_23_456.ZIP"},  // two laps, two archives
        {"LAPS/GP2MON1_24_001.HLA", "GP2MON1_24_001.ZIP"},
        {"ABCDEFGH.HLA", "ABCDEFGH.ZIP"},
        {"", nullptr},
        {"GP2\\", nullptr},
        {".HLA", nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.hotlap);
        // The buffer starts with other text, so a call that returns true without writing a name
        // fails the comparison.
        char out[128] = "junk";
        EXPECT_EQ(archive_name(r.hotlap, out, sizeof out), r.archive != nullptr);
        if (r.archive) {
            EXPECT_STREQ(out, r.archive);
        }
    }
    // "GP2MON.ZIP" needs 11 bytes with its terminator. A buffer of 8 must be refused, not filled
    // with a shortened name that could belong to another archive.
    char small[8];
    EXPECT_FALSE(archive_name("GP2MON.HLA", small, sizeof small));
}

TEST_F(ZipHotlap, ArchiveInTheCurrentFolderForEachDocumentedPath) {
    struct row {
        const char* hotlap;
        const char* folder;
        const char* disk_hotlap;
        const char* archive;
        const char* sheet_entry;
    };
    // The sheet's name is the hotlap's with the next-to-last character replaced by a capital T,
    // whatever the extension: GP2MON.HLA gives GP2MON.HTA, and LAPFILE, which has no extension,
    // gives LAPFITE.
    const row rows[] = {
        {"C:\\GP2\\GP2MON.HLA", "C:/GP2", "C:/GP2/GP2MON.HLA", "GP2MON.ZIP", "GP2MON.HTA"},
        {"c:\\gp2\\lap1.hla", "c:/gp2", "c:/gp2/lap1.hla", "lap1.ZIP", "lap1.hTa"},
        {"LAPFILE", nullptr, "LAPFILE", "LAPFILE.ZIP", "LAPFITE"},
        {"ABCDEFGHIJ.HLA", nullptr, "ABCDEFGHIJ.HLA", "ABCDEFGHIJ.ZIP", "ABCDEFGHIJ.HTA"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.hotlap);
        if (r.folder) {
            // mkdir makes one level at a time, so "C:" comes first and "C:/GP2" second. On this
            // system "C:" is an ordinary folder name inside the scratch folder.
            mkdir(std::string(r.folder).substr(0, 2).c_str(), 0755);
            mkdir(r.folder, 0755);
        }
        hotlap(r.hotlap, r.disk_hotlap, "lap");
        sheet = make_sheet(form);
        ASSERT_TRUE(sheet.written);
        EXPECT_TRUE(zip_hotlap(form, sheet).ok);
        const std::string hotlap_entry = std::strrchr(r.disk_hotlap, '/') ? std::strrchr(r.disk_hotlap, '/') + 1 : r.disk_hotlap;
        std::vector<std::string> expected = {hotlap_entry, r.sheet_entry};
        // Must match the order entries() gives. Capitals sort before small letters, so lap1.hTa
        // comes before lap1.hla.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(r.archive), expected);
    }
}

TEST_F(ZipHotlap, UnzipListsBothAndExtractsThemUnchanged) {
    mkdir("laps", 0755);
    const std::string lap = binary_bytes(50000);
    hotlap("laps/GP2MON.HLA", "laps/GP2MON.HLA", lap);
    copy_text(form.driver, "Player One");
    sheet = make_sheet(form);
    ASSERT_TRUE(sheet.written);
    // Fixed modification times (even seconds: the archive's clock has
    // two-second steps), to see that they are kept.
    struct tm t = {};
    // tm_year counts from 1900 and tm_mon from 0, so this is 3 February 2001, 04:05:06 local time.
    // With tm_isdst at -1 mktime works out summer time itself.
    t.tm_year = 101, t.tm_mon = 1, t.tm_mday = 3, t.tm_hour = 4, t.tm_min = 5, t.tm_sec = 6, t.tm_isdst = -1;
    const struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
    // Set after the last write to the hotlap, since a write would move the time to the present.
    ASSERT_EQ(utimensat(AT_FDCWD, "laps/GP2MON.HLA", times, 0), 0);

    // Nothing may reach standard output.
    std::fflush(stdout);
    // The capture works on descriptor 1, not on the stdio stream, so output that a library or a
    // child process writes directly is caught too.
    const int saved = dup(1);
    const int capture = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(capture, 1);
    // The result is only stored here. A failed check would print its message to standard output,
    // which is the capture file at this point.
    const bool result = zip_hotlap(form, sheet).ok;
    // Flushed before descriptor 1 is switched back; text still in the buffer would otherwise go to
    // the real output and escape the check.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(capture);

    EXPECT_TRUE(result);
    EXPECT_EQ(read_file("stdout.txt"), "");
    // The archive belongs in the current folder, not beside the hotlap in laps.
    EXPECT_FALSE(exists("laps/GP2MON.ZIP"));
    EXPECT_EQ(entries("GP2MON.ZIP"), (std::vector<std::string>{"GP2MON.HLA", "GP2MON.HTA"}));
    EXPECT_EQ(extracted("GP2MON.ZIP", "GP2MON.HLA"), lap);
    EXPECT_EQ(extracted("GP2MON.ZIP", "GP2MON.HTA"), read_file("laps/GP2MON.HTA"));

    int status = 0;
    // -t checks each entry against its stored checksum, and -qq keeps unzip silent when all is
    // well, so any output is a failure.
    EXPECT_EQ(run_tool({"unzip", "-tqq", "GP2MON.ZIP"}, &status), "");
    EXPECT_EQ(status, 0);
    // zipinfo -T: "... defN 20010203.040506 GP2MON.HLA"
    const std::vector<std::string> info = split_lines(run_tool({"zipinfo", "-T", "-s", "GP2MON.ZIP"}));
    // Finds the line that ends in a space and the name. The size test comes first because the
    // subtraction would wrap around on a shorter line. With no match the result is empty, and the
    // searches below then fail.
    const auto line_of = [&](const std::string& name) {
        for (const std::string& l : info)
            if (l.size() > name.size() && l.compare(l.size() - name.size() - 1, std::string::npos, " " + name) == 0) return l;
        return std::string();
    };
    // " def" fits zipinfo's deflate variants at any level; an entry stored without compression
    // shows "stor" instead.
    EXPECT_NE(line_of("GP2MON.HLA").find(" def"), std::string::npos) << line_of("GP2MON.HLA");
    EXPECT_NE(line_of("GP2MON.HLA").find(" 20010203.040506 "), std::string::npos) << line_of("GP2MON.HLA");
    EXPECT_NE(line_of("GP2MON.HTA").find(" def"), std::string::npos) << line_of("GP2MON.HTA");
}

TEST_F(ZipHotlap, AddingKeepsOtherEntriesAndReplacesTheSameName) {
    {
        int err = 0;
        zip_t* za = zip_open("LAP.ZIP", ZIP_CREATE, &err);
        ASSERT_NE(za, nullptr);
        // libzip reads a buffer source only in zip_close, and the last argument 0 of
        // zip_source_buffer leaves the memory to the caller, so these arrays must live until then.
        // The - 1 leaves out the terminating zero.
        static const char other[] = "keep me", old[] = "old hotlap";
        zip_file_add(za, "OTHER.TXT", zip_source_buffer(za, other, sizeof other - 1, 0), 0);
        zip_file_add(za, "LAP.HLA", zip_source_buffer(za, old, sizeof old - 1, 0), 0);
        ASSERT_EQ(zip_close(za), 0);
    }
    hotlap("LAP.HLA", "LAP.HLA", "new hotlap");
    sheet = make_sheet(form);
    ASSERT_TRUE(sheet.written);
    EXPECT_TRUE(zip_hotlap(form, sheet).ok);
    EXPECT_EQ(entries("LAP.ZIP"), (std::vector<std::string>{"LAP.HLA", "LAP.HTA", "OTHER.TXT"}));
    EXPECT_EQ(extracted("LAP.ZIP", "LAP.HLA"), "new hotlap");
    EXPECT_EQ(extracted("LAP.ZIP", "OTHER.TXT"), "keep me");

    // Once more: still one entry of each name.
    write_file("LAP.HLA", "newer hotlap");
    // The same outcome serves again, since LAP.HTA on disk is still the file that make_sheet
    // wrote.
    EXPECT_TRUE(zip_hotlap(form, sheet).ok);
    EXPECT_EQ(entries("LAP.ZIP"), (std::vector<std::string>{"LAP.HLA", "LAP.HTA", "OTHER.TXT"}));
    EXPECT_EQ(extracted("LAP.ZIP", "LAP.HLA"), "newer hotlap");
}

TEST_F(ZipHotlap, NamesWithShellCharactersAreOnlyNames) {
    // Each name would create a pwned file if it ever reached a shell as part of a command line.
    // None holds a slash, which would be taken as a folder separator.
    const char* const names[] = {
        "a b;'q\" $(touch pwned1) `touch pwned2`.HLA",
        "$(touch pwned3).HLA",
        "`touch pwned4`;x.HLA",
        "x;touch pwned5;y.HLA",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The names are plain ASCII, which is the same in code page 437 and UTF-8, so one spelling
        // serves both the record and the disk.
        hotlap(name, name, std::string("bytes of ") + name);
        sheet = make_sheet(form);
        ASSERT_TRUE(sheet.written);
        EXPECT_TRUE(zip_hotlap(form, sheet).ok);
        char archive[128];
        ASSERT_TRUE(archive_name(name, archive, sizeof archive));
        ASSERT_TRUE(exists(archive));
        // The hotlap has no folder part, so the sheet's path is also its entry name.
        std::vector<std::string> expected = {name, sheet.sheet_path};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(archive), expected);
        EXPECT_EQ(extracted(archive, name), std::string("bytes of ") + name);
    }
    int status = 0;
    // The pattern must match from the start of a name, so the hotlaps with pwned in the middle do
    // not count. The status is checked as well, because a find that failed would print nothing
    // either.
    EXPECT_EQ(run_tool({"find", dir.path, "-name", "pwned*"}, &status), "");
    EXPECT_EQ(status, 0);
}

TEST_F(ZipHotlap, CodePage437NamesAreStoredInUtf8) {
    // 0x8E is A with diaeresis in code page 437.
    hotlap("\x8ERGER.HLA", "\xC3\x84RGER.HLA", "lap");
    sheet = make_sheet(form);
    ASSERT_TRUE(sheet.written);
    EXPECT_TRUE(zip_hotlap(form, sheet).ok);
    const std::string zip = read_file("\xC3\x84RGER.ZIP");
    // A local header has 30 fixed bytes before the name; the check keeps the indexing below inside
    // the string.
    ASSERT_GE(zip.size(), 30u);
    // The first local header: flags at 6, name length at 26, name at 30.
    ASSERT_EQ(zip.compare(0, 4, "PK\x03\x04"), 0);
    // ZIP numbers are little-endian, so the bytes 00 08 give 0x0800. The casts matter where char
    // is signed: a byte above 0x7F would otherwise turn negative and fill the upper bits.
    const unsigned flags = uint8_t(zip[6]) | uint8_t(zip[7]) << 8;
    const size_t name_len = uint8_t(zip[26]) | uint8_t(zip[27]) << 8;
    // Bit 11 declares that the name is UTF-8; without it readers may take the bytes as code page
    // 437.
    EXPECT_TRUE(flags & 0x800) << "no UTF-8 flag";
    const std::string first = zip.substr(30, name_len);
    EXPECT_TRUE(first == "\xC3\x84RGER.HLA" || first == "\xC3\x84RGER.HTA") << first;
}

TEST_F(ZipHotlap, MissingFileIsLeftOutAndTheOtherGoesIn) {
    hotlap("LAP.HLA", "LAP.HLA", "lap");
    // Pointing the record at a missing folder makes the sheet writer fail. The record then gets
    // the real hotlap back, so the step meets a good hotlap with an outcome that says no sheet was
    // written.
    copy_text(form.hotlap_file, "NOFOLDER/LAP.HLA");
    sheet = make_sheet(form);  // the sheet could not be created
    ASSERT_FALSE(sheet.written);
    copy_text(form.hotlap_file, "LAP.HLA");
    // ok means that both files went in; the archive is still written with the one that could be
    // packed.
    EXPECT_FALSE(zip_hotlap(form, sheet).ok);
    EXPECT_EQ(entries("LAP.ZIP"), (std::vector<std::string>{"LAP.HLA"}));

    // Removed before the next part, because packing adds to an existing archive and LAP.HLA from
    // the first part would still be listed.
    std::remove("LAP.ZIP");
    sheet = make_sheet(form);
    ASSERT_TRUE(sheet.written);
    std::remove("LAP.HLA");  // a sheet whose hotlap went meanwhile
    EXPECT_FALSE(zip_hotlap(form, sheet).ok);
    EXPECT_EQ(entries("LAP.ZIP"), (std::vector<std::string>{"LAP.HTA"}));

    std::remove("LAP.ZIP");
    std::remove("LAP.HTA");
    // The outcome still says the sheet was written, but neither file is on disk. With nothing to
    // pack, not even an empty archive may appear.
    EXPECT_FALSE(zip_hotlap(form, sheet).ok);
    EXPECT_FALSE(exists("LAP.ZIP"));

    // A hotlap already named with a T gets no sheet; it goes in once.
    write_file("LAP.HTA", "hotlap");
    copy_text(form.hotlap_file, "LAP.HTA");
    // Putting a T at the next-to-last place of LAP.HTA gives the same name, so writing a sheet
    // would destroy the hotlap itself.
    sheet = make_sheet(form);
    EXPECT_FALSE(sheet.written);
    EXPECT_FALSE(zip_hotlap(form, sheet).ok);
    EXPECT_EQ(entries("LAP.ZIP"), (std::vector<std::string>{"LAP.HTA"}));
    EXPECT_EQ(extracted("LAP.ZIP", "LAP.HTA"), "hotlap");
    std::remove("LAP.ZIP");
    std::remove("LAP.HTA");
    copy_text(form.hotlap_file, "LAP.HLA");

    // Neither a folder nor a pipe is a file to pack, and the pipe does not
    // make the step wait.
    mkdir("LAP.HLA", 0755);
    // Opening a pipe for reading normally blocks until a writer comes, and there is none here.
    mkfifo("LAP.HTA", 0644);
    EXPECT_FALSE(zip_hotlap(form, sheet).ok);
    EXPECT_FALSE(exists("LAP.ZIP"));
}

TEST_F(ZipHotlap, DamagedArchiveIsLeftAsItIs) {
    hotlap("LAP.HLA", "LAP.HLA", "lap");
    sheet = make_sheet(form);
    ASSERT_TRUE(sheet.written);
    ASSERT_TRUE(zip_hotlap(form, sheet).ok);
    const std::string good = read_file("LAP.ZIP");
    // The record that closes a ZIP directory is at least 22 bytes long, so cutting 10 bytes breaks
    // it while the entries before it stay intact.
    const std::string damaged[] = {
        "not an archive at all, just text",
        good.substr(0, good.size() - 10),  // cut short: the directory's end is gone
    };
    for (const std::string& bytes : damaged) {
        write_file("LAP.ZIP", bytes);
        // Starting a new archive over the damaged one would lose entries that might still be
        // recovered, so the step must fail and leave every byte.
        EXPECT_FALSE(zip_hotlap(form, sheet).ok);
        EXPECT_EQ(read_file("LAP.ZIP"), bytes);
    }
}

TEST_F(ZipHotlap, FailurePartWayKeepsTheOldArchive) {
    // The new archive cannot be written in a folder the user may not write
    // to; root may write anywhere, so the case runs as an ordinary user.
    hotlap("LAP.HLA", "LAP.HLA", "first");
    sheet = make_sheet(form);
    ASSERT_TRUE(sheet.written);
    ASSERT_TRUE(zip_hotlap(form, sheet).ok);
    const std::string before = read_file("LAP.ZIP");
    // New contents, so that an archive rewritten by mistake would differ from the bytes kept in
    // before.
    write_file("LAP.HLA", "second, never archived");
    // The files are made readable for everyone, so that the lesser user is not stopped merely by
    // being unable to read them.
    for (const char* f : {"LAP.HLA", "LAP.HTA", "LAP.ZIP"}) chmod(f, 0644);
    chmod(dir.path.c_str(), 0555);
    const bool root = geteuid() == 0;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first: once setuid has given up root, setgid is no longer allowed. 77 and
        // 78 are kept apart from the results 0 and 1, so the parent can tell a case that cannot
        // run here from a failed one.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        if (access(".", W_OK) == 0) _exit(78);
        // _exit skips the exit handlers and the flushing of output buffers copied from the parent,
        // which would print their text twice.
        _exit(!zip_hotlap(form, sheet).ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Restored before the first check that can leave the test, so that the scratch folder can be
    // emptied afterwards.
    chmod(dir.path.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot switch to the unprivileged user nobody";
    if (WEXITSTATUS(status) == 78) GTEST_SKIP() << "the folder stays writable for this user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step reported success";
    EXPECT_EQ(read_file("LAP.ZIP"), before);
    int ls_status = 0;
    // -A also lists names that start with a dot, so a hidden temporary file would show up.
    EXPECT_EQ(run_tool({"ls", "-A", dir.path}, &ls_status), "LAP.HLA\nLAP.HTA\nLAP.ZIP\n");
}

namespace {

// A small archive holding one entry, as bytes.
std::string small_archive(const char* entry, const char* text) {
    // A folder of its own keeps A.ZIP out of the listings the tests compare. The bytes are read
    // into the result before tmp is destroyed.
    test_files::scratch_folder tmp{"pitcard-zip"};
    const std::string path = tmp.at("A.ZIP");
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE, &err);
    if (!za) return "";
    zip_file_add(za, entry, zip_source_buffer(za, text, std::strlen(text), 0), 0);
    zip_close(za);
    return read_file(path);
}

}  // namespace

// What the archive step meets at the archive's name: it writes a regular
// archive it may write, or nothing at all.
TEST_F(ZipHotlap, PlantedNamesAtTheArchiveAreRefusedAndLeftAsTheyWere) {
    struct row {
        const char* what;
        bool unprivileged;
        const char* reason;
    };
    const row rows[] = {
        {"symbolic link to another archive", false, "a symbolic link, left as it is"},
        {"dangling symbolic link", false, "a symbolic link, left as it is"},
        {"folder", false, "not a regular file, left as it is"},
        {"pipe", false, "not a regular file, left as it is"},
        {"read-only archive", false, "read-only, left as it is"},
        {"archive of another user", true, "read-only, left as it is"},
    };
    chmod(dir.path.c_str(), 0777);  // the unprivileged user may make files here
    const std::string other_archive = small_archive("SECRET.TXT", "private");
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from an empty folder. This deletes in the current folder, so it depends
        // on the fixture having moved into the scratch folder.
        std::system("rm -rf ./*");
        hotlap("LAP.HLA", "LAP.HLA", "lap");
        sheet = make_sheet(form);
        ASSERT_TRUE(sheet.written);
        write_file("OTHER.ZIP", other_archive);
        const std::string what = r.what;
        if (what == "symbolic link to another archive") {
            ASSERT_EQ(symlink("OTHER.ZIP", "LAP.ZIP"), 0);
        } else if (what == "dangling symbolic link") {
            ASSERT_EQ(symlink("nowhere", "LAP.ZIP"), 0);
        } else if (what == "folder") {
            mkdir("LAP.ZIP", 0755);
        } else if (what == "pipe") {
            mkfifo("LAP.ZIP", 0644);
        } else {
            write_file("LAP.ZIP", other_archive);
            // The first kind is refused for its mode 0444. The other is writable for its owner,
            // the user running the test, so it is read-only just for the lesser user the child
            // runs as.
            chmod("LAP.ZIP", what == "read-only archive" ? 0444 : 0644);
        }
        const auto names_before = test_files::folder_names(".");
        const std::string archive_before = snapshot("LAP.ZIP");
        const auto child = test_child::run(
            [&] {
                // A check that fails in the child would not be counted by the parent, so the
                // findings travel as the exit status: 1 for a wrong ok, path or detail, 2 for a
                // wrong reason.
                const step_result z = zip_hotlap(form, sheet);
                if (z.ok || z.path != "LAP.ZIP" || !z.detail.empty()) return 1;
                return z.reason == r.reason ? 0 : 2;
            },
            {.unprivileged = r.unprivileged});
        if (child.skipped) {
            std::printf("skipped: %s\n", child.why_skipped.c_str());
            // Only this row is passed over; GTEST_SKIP would end the test and drop the rows after
            // it.
            continue;
        }
        EXPECT_EQ(child.status, 0) << "not refused with the reason " << r.reason;
        EXPECT_EQ(test_files::folder_names("."), names_before) << "a file was left or removed";
        EXPECT_EQ(snapshot("LAP.ZIP"), archive_before);
        EXPECT_EQ(read_file("OTHER.ZIP"), other_archive);
        // Creating a file through the dangling link would have made its target.
        EXPECT_FALSE(exists("nowhere")) << "written through the link";
    }
}

// Only the file the sheet writer wrote in this cycle goes in as the sheet:
// never an old one, a file planted at its name afterwards, or the setup
// file the writer refused to replace.
TEST_F(ZipHotlap, OnlyTheSheetWrittenInThisCycleGoesIn) {
    struct row {
        const char* what;
        std::vector<std::string> entries;  // what the archive holds
        const char* left_out;              // part of the reason; null: both went in
    };
    const row rows[] = {
        {"written in this cycle", {"LAP.HLA", "LAP.HTA"}, nullptr},
        {"old sheet from an earlier run", {"LAP.HLA"}, "Pitcard LAP.HTA left out: not written"},
        {"setup file at the sheet's name", {"LAP.HLA"}, "Pitcard LAP.HTA left out: not written"},
        {"link at the sheet's name before writing", {"LAP.HLA"}, "Pitcard LAP.HTA left out: not written"},
        {"link put at the sheet's name after writing", {"LAP.HLA"},
         "Pitcard LAP.HTA left out: a symbolic link, not followed"},
        {"another file put at the sheet's name after writing", {"LAP.HLA"},
         "Pitcard LAP.HTA left out: not the file the Pitcard writer wrote"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::system("rm -rf ./*");
        hotlap("LAP.HLA", "LAP.HLA", "lap");
        write_file("secret", "private");
        // The form lives through the whole loop, and one row names LAP.HTA as the setup file;
        // without this reset the later rows would inherit it.
        copy_text(form.setup_file, "");
        const std::string what = r.what;
        if (what == "old sheet from an earlier run") {
            write_file("LAP.HTA", "old sheet");
            // Stands for a cycle in which no sheet was written: the outcome names the path, and
            // the file there is from earlier.
            sheet = sheet_outcome{};
            sheet.sheet_path = "LAP.HTA";
        } else if (what == "setup file at the sheet's name") {
            write_file("LAP.HTA", "setup bytes");
            // The sheet would now replace the user's setup file, so make_sheet must refuse and the
            // setup must not be packed as a sheet.
            copy_text(form.setup_file, "LAP.HTA");
            sheet = make_sheet(form);
        } else if (what == "link at the sheet's name before writing") {
            ASSERT_EQ(symlink("secret", "LAP.HTA"), 0);
            sheet = make_sheet(form);
        } else {
            sheet = make_sheet(form);
        }
        if (what == "link put at the sheet's name after writing") {
            std::remove("LAP.HTA");
            ASSERT_EQ(symlink("secret", "LAP.HTA"), 0);
        } else if (what == "another file put at the sheet's name after writing") {
            write_file("planted", "private");
            // rename gives the name to a different file, whereas writing into LAP.HTA would keep
            // the one the writer made. A step that went by the name alone would pack the planted
            // file.
            ASSERT_EQ(rename("planted", "LAP.HTA"), 0);
        }
        const step_result z = zip_hotlap(form, sheet);
        EXPECT_EQ(z.path, "LAP.ZIP");
        EXPECT_EQ(z.ok, r.left_out == nullptr);
        if (r.left_out) {
            EXPECT_NE(z.reason.find(r.left_out), std::string::npos) << z.reason;
        }
        std::string detail;
        // Builds the names joined by a comma and a space, "LAP.HLA, LAP.HTA" when both went in.
        for (const std::string& e : r.entries) detail += (detail.empty() ? "" : ", ") + e;
        EXPECT_EQ(z.detail, detail);
        EXPECT_EQ(entries("LAP.ZIP"), r.entries);
        EXPECT_EQ(read_file("LAP.ZIP").find("private"), std::string::npos);
        if (r.entries.size() == 2) {
            EXPECT_EQ(extracted("LAP.ZIP", "LAP.HTA"), read_file("LAP.HTA"));
        }
    }
}

TEST_F(ZipHotlap, NothingToPackWritesNoArchiveAndSaysWhy) {
    copy_text(form.hotlap_file, "LAP.HLA");  // neither hotlap nor sheet on disk
    sheet = sheet_outcome{};
    sheet.sheet_path = "LAP.HTA";
    const step_result z = zip_hotlap(form, sheet);
    EXPECT_FALSE(z.ok);
    EXPECT_EQ(z.path, "LAP.ZIP");
    // The hotlap's reason comes first and the sheet's follows after a semicolon. The path is
    // reported even though no archive was made.
    EXPECT_EQ(z.reason, "hotlap LAP.HLA left out: No such file or directory; Pitcard LAP.HTA left out: not written");
    EXPECT_EQ(z.detail, "");
    EXPECT_FALSE(exists("LAP.ZIP"));
}

TEST_F(ZipHotlap, FileSizeLimitKeepsTheOldArchiveAndLeavesNoTemporaryFile) {
    hotlap("LAP.HLA", "LAP.HLA", "first");
    sheet = make_sheet(form);
    ASSERT_TRUE(zip_hotlap(form, sheet).ok);
    const std::string before = read_file("LAP.ZIP");
    // A hotlap that does not compress, far past the limit.
    std::string noise(200000, '\0');
    uint32_t x = 12345;
    // The generator works modulo 2^32. The top byte is taken because the low bits of such a
    // generator repeat after a short while, and a repeating hotlap would compress below the limit.
    for (char& c : noise) c = char((x = x * 1103515245 + 12345) >> 24);
    write_file("LAP.HLA", noise);
    const auto names_before = test_files::folder_names(".");
    const auto child = test_child::run(
        [&] {
            const step_result z = zip_hotlap(form, sheet);
            // Writing past the limit raises SIGXFSZ, whose default action ends the process. A
            // status of 0 therefore also shows that the step lived to report the failure with a
            // reason.
            return !z.ok && !z.reason.empty() ? 0 : 1;
        },
        {.file_size_limit = 50000});
    if (child.skipped) GTEST_SKIP() << child.why_skipped;
    EXPECT_EQ(child.status, 0) << "the step reported success";
    EXPECT_EQ(read_file("LAP.ZIP"), before);
    EXPECT_EQ(test_files::folder_names("."), names_before) << "a temporary file was left";
}

TEST_F(ZipHotlap, AnEndingSignalWhileTheArchiveIsWrittenLeavesNoTemporaryFile) {
    // A hotlap that takes libzip a while to deflate, and a timer that ends
    // the process (SIGALRM's default action) a few milliseconds in: while
    // the archive is written, that is inside zip_close, where libzip's
    // temporary file stands beside the archive. The signal must wait until
    // the archive is whole.
    std::string noise(16 << 20, '\0');
    // The seed must not be zero: shifts and exclusive ors of zero stay zero, and 16 MiB of zeros
    // would deflate quickly to almost nothing.
    uint32_t x = 2463534242u;
    for (char& c : noise) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = char(x);
    }
    hotlap("LAP.HLA", "LAP.HLA", noise);
    sheet = make_sheet(form);
    ASSERT_TRUE(sheet.written);
    const auto child = test_child::run([&] {
        // The default action is set again because an ignored signal stays ignored across fork, and
        // the timer would then do nothing.
        signal(SIGALRM, SIG_DFL);
        itimerval t{};
        // 30000 microseconds are 30 ms. The interval stays zero, so the timer fires once.
        t.it_value.tv_usec = 30000;
        setitimer(ITIMER_REAL, &t, nullptr);
        zip_hotlap(form, sheet);
        return 0;  // the timer came before or after: nothing to see
    });
    // The names left: the archive whole, or none at all.
    const auto names = test_files::folder_names(".");
    for (const std::string& n : names)
        EXPECT_TRUE(n == "LAP.HLA" || n == "LAP.HTA" || n == "LAP.ZIP") << "left behind: " << n;
    // The child's function returns only 0, so -1 is not its own result. An archive that exists in
    // that case must be complete, with both entries readable.
    if (child.status == -1 && exists("LAP.ZIP")) {
        EXPECT_EQ(entries("LAP.ZIP"), (std::vector<std::string>{"LAP.HLA", "LAP.HTA"}));
    }
}
