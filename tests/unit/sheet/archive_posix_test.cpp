#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "record/form_record.h"
#include "record/lap_names.h"
#include "sheet/archive.h"
#include "sheet/sheet_writer.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "platform/turns.h"
#include "support/child_process.h"
#include "support/test_files.h"
#include "support/test_files_posix.h"

extern char** environ;

namespace {

using test_files::exists;
using test_files::read_file;
using test_files::snapshot;
using test_files::write_file;

// Runs a tool without a shell and gives its standard output; *status gets
// its exit status.
std::string run_tool(const std::vector<std::string>& args, int* status = nullptr) {
    // The pointers go into the strings of args, which outlive the spawn. posix_spawnp wants
    // non-const pointers but does not write through them, hence the cast.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its standard output into the pipe and drops its copy of the read end; its
    // standard error is discarded, so a tool's warnings reach neither the result nor the test log.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end before reading. While it stays open, read never
    // reports the end of the data and the loop below hangs. After a failed spawn this was the last
    // write end, so the loop ends at once with no output.
    close(fds[1]);
    std::string out;
    char buf[4096];
    // The pipe is drained before waitpid: a tool with more output than the pipe holds blocks until
    // someone reads, so waiting first would leave both sides stuck.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int st = -1;
    if (rc == 0) waitpid(pid, &st, 0);
    // A tool that did not start or was ended by a signal counts as -1, which no exit status can
    // equal.
    if (status) *status = rc == 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

std::vector<std::string> split_lines(const std::string& text) {
    // getline drops the line ends and gives no empty last line: "a\nb\n" becomes {"a", "b"}, and
    // empty text becomes an empty list.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The entry names as Debian's zipinfo lists them, sorted.
std::vector<std::string> entries(const std::string& archive) {
    int status = 0;
    std::vector<std::string> names = split_lines(run_tool({"zipinfo", "-1", archive}, &status));
    // EXPECT and not ASSERT, since ASSERT returns without a value and so works only in a void
    // function. The list is still returned and compared by the caller.
    EXPECT_EQ(status, 0) << "zipinfo could not read " << archive;
    std::sort(names.begin(), names.end());
    return names;
}

// An entry's bytes as Debian's unzip extracts them.
std::string extracted(const std::string& archive, const std::string& entry) {
    // With -p unzip writes the bare bytes, with no file names between them. It reads the entry
    // name as a pattern, so a name with *, ? or [ could match other entries; the names used in
    // these cases hold none of these.
    int status = 0;
    std::string out = run_tool({"unzip", "-p", archive, entry}, &status);
    EXPECT_EQ(status, 0) << "unzip -p " << entry;
    return out;
}

// Every case runs in a fresh folder of its own, which is the current one.
struct ZipHotlap : ::testing::Test {
    // The order of these two members matters: inside is built from dir.path, and as members are
    // destroyed in reverse order it is gone before the folder it points to.
    test_files::scratch_folder dir{"pitcard-archive"};
    test_files::current_folder inside{dir.path};
    form_record form;
    sheet_outcome sheet;  // what the sheet writer did in this cycle

    void SetUp() override { form = default_form(); }

    // A hotlap on disk (path in UTF-8 where the record holds code page 437).
    void hotlap(const char* record_path, const std::string& disk_path, const std::string& bytes) {
        write_file(disk_path, bytes);
        form.hotlap_file = record_path;
    }
};

// Bytes that deflate cannot shrink, so that packing them takes a while.
std::string noise(size_t n, uint32_t seed = 2463534242u) {
    // A xorshift generator of 32 bits, of which each step gives its low byte. The seed must not be
    // zero, since zero stays zero and the result would be a run of zero bytes that packs to almost
    // nothing. A given seed gives the same bytes in each run.
    std::string s(n, '\0');
    for (char& c : s) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        c = char(seed);
    }
    return s;
}

// The temporary names of the replace's own pattern in the current folder.
std::vector<std::string> temporary_names(const std::string& of) {
    // The 5 below is the length of ".new-". A name shorter than the whole prefix compares unequal,
    // so LAP.ZIP itself is not listed for "LAP.ZIP".
    std::vector<std::string> out;
    for (const std::string& n : test_files::folder_names("."))
        if (n.compare(0, of.size() + 5, of + ".new-") == 0) out.push_back(n);
    return out;
}

std::string binary_bytes(size_t n) {
    std::string s(n, '\0');
    // 7 is odd, so each full block of 256 bytes holds every byte value once, zero and line ends
    // among them, and any text conversion on the way would show. i / 256 shifts each block by one:
    // byte 0 is 0, byte 1 is 7, byte 256 is (1792 + 1) & 0xFF = 1. The pattern is regular enough
    // to compress.
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 256) & 0xFF);
    return s;
}

}  // namespace

TEST_F(ZipHotlap, ArchiveInTheCurrentFolderForEachDocumentedPath) {
    struct row {
        const char* hotlap;
        const char* folder;
        const char* disk_hotlap;
        const char* archive;
        const char* sheet_entry;
    };
    const row rows[] = {
        {"C:\\GP2\\GP2MON.HLA", "C:/GP2", "C:/GP2/GP2MON.HLA", "GP2MON.ZIP", "GP2MON.HTA"},
        {"c:\\gp2\\lap1.hla", "c:/gp2", "c:/gp2/lap1.hla", "lap1.zip", "lap1.hta"},
        {"Lap.Hla", nullptr, "Lap.Hla", "Lap.ZIP", "Lap.HTa"},
        {"ABCDEFGH.HLAX", nullptr, "ABCDEFGH.HLAX", "ABCDEFGH.ZIP", "ABCDEFGH.HLTX"},
        {"LAPFILE", nullptr, "LAPFILE", "LAPFILE.ZIP", "LAPFITE"},
        {"ABCDEFGHIJ.HLA", nullptr, "ABCDEFGHIJ.HLA", "ABCDEFGHIJ.ZIP", "ABCDEFGHIJ.HTA"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.hotlap);
        if (r.folder) {
            mkdir(std::string(r.folder).substr(0, 2).c_str(), 0755);
            mkdir(r.folder, 0755);
        }
        hotlap(r.hotlap, r.disk_hotlap, "lap");
        sheet = make_sheet(form);
        ASSERT_TRUE(sheet.written);
        EXPECT_TRUE(zip_hotlap(form, sheet).ok);
        const std::string hotlap_entry =
            std::strrchr(r.disk_hotlap, '/') ? std::strrchr(r.disk_hotlap, '/') + 1 : r.disk_hotlap;
        std::vector<std::string> expected = {hotlap_entry, r.sheet_entry};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(r.archive), expected);
    }
}

TEST_F(ZipHotlap, UnzipListsBothAndExtractsThemUnchanged) {
    mkdir("laps", 0755);
    const std::string lap = binary_bytes(50000);
    hotlap("laps/GP2MON.HLA", "laps/GP2MON.HLA", lap);
    form.driver = "Player One";
    sheet = make_sheet(form);
    ASSERT_TRUE(sheet.written);
    // Fixed modification times (even seconds: the archive's clock has
    // two-second steps), to see that they are kept.
    struct tm t = {};
    t.tm_year = 101, t.tm_mon = 1, t.tm_mday = 3, t.tm_hour = 4, t.tm_min = 5, t.tm_sec = 6, t.tm_isdst = -1;
    const struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "laps/GP2MON.HLA", times, 0), 0);

    // Nothing may reach standard output.
    std::fflush(stdout);
    const int saved = dup(1);
    const int capture = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(capture, 1);
    const bool result = zip_hotlap(form, sheet).ok;
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(capture);

    EXPECT_TRUE(result);
    EXPECT_EQ(read_file("stdout.txt"), "");
    EXPECT_FALSE(exists("laps/GP2MON.ZIP"));
    EXPECT_EQ(entries("GP2MON.ZIP"), (std::vector<std::string>{"GP2MON.HLA", "GP2MON.HTA"}));
    EXPECT_EQ(extracted("GP2MON.ZIP", "GP2MON.HLA"), lap);
    EXPECT_EQ(extracted("GP2MON.ZIP", "GP2MON.HTA"), read_file("laps/GP2MON.HTA"));

    int status = 0;
    EXPECT_EQ(run_tool({"unzip", "-tqq", "GP2MON.ZIP"}, &status), "");
    EXPECT_EQ(status, 0);
    // zipinfo -T: "... defN 20010203.040506 GP2MON.HLA"
    const std::vector<std::string> info = split_lines(run_tool({"zipinfo", "-T", "-s", "GP2MON.ZIP"}));
    const auto line_of = [&](const std::string& name) {
        for (const std::string& l : info)
            if (l.size() > name.size() && l.compare(l.size() - name.size() - 1, std::string::npos, " " + name) == 0)
                return l;
        return std::string();
    };
    EXPECT_NE(line_of("GP2MON.HLA").find(" def"), std::string::npos) << line_of("GP2MON.HLA");
    EXPECT_NE(line_of("GP2MON.HLA").find(" 20010203.040506 "), std::string::npos) << line_of("GP2MON.HLA");
    EXPECT_NE(line_of("GP2MON.HTA").find(" def"), std::string::npos) << line_of("GP2MON.HTA");
}

TEST_F(ZipHotlap, AddingKeepsOtherEntriesAndReplacesTheSameName) {
    {
        int err = 0;
        zip_t* za = zip_open("LAP.ZIP", ZIP_CREATE, &err);
        ASSERT_NE(za, nullptr);
        // libzip does not copy a buffer source, so the bytes must stay valid until zip_close has
        // written them. The - 1 leaves out the ending zero of the literal.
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
    // The same outcome serves again because LAP.HTA has not been touched since it was written;
    // only the hotlap has new bytes.
    EXPECT_TRUE(zip_hotlap(form, sheet).ok);
    EXPECT_EQ(entries("LAP.ZIP"), (std::vector<std::string>{"LAP.HLA", "LAP.HTA", "OTHER.TXT"}));
    EXPECT_EQ(extracted("LAP.ZIP", "LAP.HLA"), "newer hotlap");
}

TEST_F(ZipHotlap, NamesWithShellCharactersAreOnlyNames) {
    const char* const names[] = {
        "a b;'q\" $(touch pwned1) `touch pwned2`.HLA",
        "$(touch pwned3).HLA",
        "`touch pwned4`;x.HLA",
        "x;touch pwned5;y.HLA",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        hotlap(name, name, std::string("bytes of ") + name);
        sheet = make_sheet(form);
        ASSERT_TRUE(sheet.written);
        EXPECT_TRUE(zip_hotlap(form, sheet).ok);
        const std::string archive = names_of_lap(system_path(name), {}).archive.str();
        ASSERT_TRUE(exists(archive));
        std::vector<std::string> expected = {name, sheet.sheet_path};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(archive), expected);
        EXPECT_EQ(extracted(archive, name), std::string("bytes of ") + name);
    }
    int status = 0;
    EXPECT_EQ(run_tool({"find", dir.path, "-name", "pwned*"}, &status), "");
    EXPECT_EQ(status, 0);
}

// The archive and its entries take the names exactly, in a folder of any
// script, a name beyond code page 437 and longer than DOS held.
TEST_F(ZipHotlap, ForeignNamesAreStoredExactlyAndFlaggedUtf8) {
    const std::string folder = "\xd0\x9a\xd1\x80\xd1\x83\xd0\xb3\xd0\xb8";  // Круги
    const std::string name = "GP2 \xc5\x81\xc3\xb3"
                             "d\xc5\xba 1_18_532";  // GP2 Łódź 1_18_532
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    hotlap((folder + "/" + name + ".HLA").c_str(), folder + "/" + name + ".HLA", "lap");
    sheet = make_sheet(form);
    ASSERT_TRUE(sheet.written) << sheet.result.reason;
    EXPECT_EQ(sheet.sheet_path, folder + "/" + name + ".HTA");
    const step_result r = zip_hotlap(form, sheet);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.path, name + ".ZIP");
    EXPECT_EQ(entries(name + ".ZIP"), (std::vector<std::string>{name + ".HLA", name + ".HTA"}));
    const std::string zip = read_file(name + ".ZIP");
    ASSERT_GE(zip.size(), 30u);
    // The first local header: flags at 6, name length at 26, name at 30.
    ASSERT_EQ(zip.compare(0, 4, "PK\x03\x04"), 0);
    const unsigned flags = uint8_t(zip[6]) | uint8_t(zip[7]) << 8;
    const size_t name_len = uint8_t(zip[26]) | uint8_t(zip[27]) << 8;
    EXPECT_TRUE(flags & 0x800) << "no UTF-8 flag";
    const std::string first = zip.substr(30, name_len);
    EXPECT_TRUE(first == name + ".HLA" || first == name + ".HTA") << first;
}

// A name whose bytes are no UTF-8 (any bytes make a POSIX name) goes in
// exactly, and is not flagged as UTF-8 for a reader to misread.
TEST_F(ZipHotlap, ANameThatIsNoUtf8IsStoredExactlyAndUnflagged) {
    const std::string name = "LAP\xff\xfe";
    hotlap((name + ".HLA").c_str(), name + ".HLA", "lap");
    sheet = make_sheet(form);
    ASSERT_TRUE(sheet.written) << sheet.result.reason;
    const step_result r = zip_hotlap(form, sheet);
    ASSERT_TRUE(r.ok) << r.reason;
    const std::string zip = read_file(name + ".ZIP");
    ASSERT_GE(zip.size(), 30u);
    ASSERT_EQ(zip.compare(0, 4, "PK\x03\x04"), 0);
    const unsigned flags = uint8_t(zip[6]) | uint8_t(zip[7]) << 8;
    const size_t name_len = uint8_t(zip[26]) | uint8_t(zip[27]) << 8;
    EXPECT_FALSE(flags & 0x800) << "flagged as UTF-8";
    const std::string first = zip.substr(30, name_len);
    EXPECT_TRUE(first == name + ".HLA" || first == name + ".HTA") << first;
}

// A part that cannot go in makes no archive: a new one is not made, an old
// one keeps every byte, and the reason names each part missing.
TEST_F(ZipHotlap, APartMissingMakesNoArchiveAndKeepsTheOldOne) {
    struct row {
        const char* what;
        const char* reason;
    };
    const row rows[] = {
        {"no sheet written", "Pitcard LAP.HTA: not written"},
        {"no hotlap", "hotlap LAP.HLA: No such file or directory"},
        {"neither", "hotlap LAP.HLA: No such file or directory; Pitcard LAP.HTA: not written"},
        {"a hotlap named as its sheet", "Pitcard LAP.HTA: not written"},
        {"a folder and a pipe", "hotlap LAP.HLA: not a regular file"},
    };
    for (const bool old_archive : {false, true}) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + (old_archive ? ", over an old archive" : ""));
            std::system("rm -rf ./*");
            if (old_archive) {
                hotlap("OLD.HLA", "OLD.HLA", "old lap");
                sheet = make_sheet(form);
                ASSERT_TRUE(zip_hotlap(form, sheet).ok);
                ASSERT_EQ(rename("OLD.ZIP", "LAP.ZIP"), 0);
            }
            const std::string before = old_archive ? read_file("LAP.ZIP") : "";
            const std::string what = r.what;
            hotlap("LAP.HLA", "LAP.HLA", "lap");
            sheet = make_sheet(form);
            ASSERT_TRUE(sheet.written);
            if (what == "no sheet written") {
                sheet = sheet_outcome{};
                sheet.sheet_path = "LAP.HTA";
            } else if (what == "no hotlap") {
                std::remove("LAP.HLA");
            } else if (what == "neither") {
                std::remove("LAP.HLA");
                sheet = sheet_outcome{};
                sheet.sheet_path = "LAP.HTA";
            } else if (what == "a hotlap named as its sheet") {
                form.hotlap_file = "LAP.HTA";
                sheet = make_sheet(form);
                EXPECT_FALSE(sheet.written);
            } else if (what == "a folder and a pipe") {
                // Neither is a file to pack, and the pipe does not make the
                // step wait.
                std::remove("LAP.HLA");
                std::remove("LAP.HTA");
                mkdir("LAP.HLA", 0755);
                test_files::make_fifo("LAP.HTA", 0644);
            }
            const auto names_before = test_files::folder_names(".");
            const step_result z = zip_hotlap(form, sheet);
            EXPECT_FALSE(z.ok);
            EXPECT_EQ(z.path, "LAP.ZIP");
            EXPECT_EQ(z.detail, "");
            EXPECT_NE(z.reason.find(r.reason), std::string::npos) << z.reason;
            EXPECT_EQ(test_files::folder_names("."), names_before) << "a file was made or removed";
            if (old_archive) {
                EXPECT_EQ(read_file("LAP.ZIP"), before);
            }
            form.hotlap_file = "LAP.HLA";
        }
    }
}

TEST_F(ZipHotlap, DamagedArchiveIsLeftAsItIs) {
    hotlap("LAP.HLA", "LAP.HLA", "lap");
    sheet = make_sheet(form);
    ASSERT_TRUE(sheet.written);
    ASSERT_TRUE(zip_hotlap(form, sheet).ok);
    const std::string good = read_file("LAP.ZIP");
    // clang-format off
    const std::string damaged[] = {
        "not an archive at all, just text",
        good.substr(0, good.size() - 10),  // cut short: the directory's end is gone
    };
    // clang-format on
    for (const std::string& bytes : damaged) {
        write_file("LAP.ZIP", bytes);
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
    write_file("LAP.HLA", "second, never archived");
    // The other user must be able to read all three files, so that the refusal comes from the
    // folder and not from an input that cannot be opened.
    for (const char* f : {"LAP.HLA", "LAP.HTA", "LAP.ZIP"}) test_files::set_mode(f, 0644);
    test_files::set_mode(dir.path, 0555);
    const bool root = geteuid() == 0;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Statuses 77 and 78 tell the parent that the case could not be set up, apart from 0
        // and 1 for the result. _exit skips the destructors and buffers copied from the parent,
        // which would otherwise clean up the folder or print twice.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        if (access(".", W_OK) == 0) _exit(78);
        _exit(!zip_hotlap(form, sheet).ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Write permission comes back before the first check that can leave the function; without it
    // an ordinary user could not delete the files in the folder afterwards.
    test_files::set_mode(dir.path, 0700);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot switch to the unprivileged user nobody";
    if (WEXITSTATUS(status) == 78) GTEST_SKIP() << "the folder stays writable for this user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step reported success";
    EXPECT_EQ(read_file("LAP.ZIP"), before);
    int ls_status = 0;
    // With -A names that begin with a dot are listed too, so a hidden temporary file would also
    // show.
    EXPECT_EQ(run_tool({"ls", "-A", dir.path}, &ls_status), "LAP.HLA\nLAP.HTA\nLAP.ZIP\n");
}

namespace {

// A small archive holding one entry, as bytes.
std::string small_archive(const char* entry, const char* text) {
    // The folder lives only until the return, so the archive is handed back as bytes that a case
    // can write at any name. zip_close is what writes the file, and it has to come before the
    // read. If libzip cannot open the archive the result is empty.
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
        bool another_user;  // the archive is another user's
        const char* reason;
    };
    // clang-format off
    const row rows[] = {
        {"symbolic link to another archive", false, "a symbolic link, left as it is"},
        {"dangling symbolic link", false, "a symbolic link, left as it is"},
        {"folder", false, "not a regular file, left as it is"},
        {"pipe", false, "not a regular file, left as it is"},
        {"read-only archive", false, "read-only, left as it is"},
        {"archive of another user", true, "read-only, left as it is"},
        // Anyone may have made that name, here, for the user's private archive.
        {"second name of a private archive", false, "has more than one name, in a folder others may write, left as it is"},
    };
    // clang-format on
    test_files::set_mode(dir.path, 0777);  // the unprivileged user may make files here
    const std::string other_archive = small_archive("SECRET.TXT", "private");
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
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
            test_files::make_fifo("LAP.ZIP", 0644);
        } else if (what == "second name of a private archive") {
            test_files::set_mode("OTHER.ZIP", 0600);
            ASSERT_EQ(test_files::hard_link("OTHER.ZIP", "LAP.ZIP"), 0);
        } else {
            write_file("LAP.ZIP", other_archive);
            test_files::set_mode("LAP.ZIP", what == "read-only archive" ? 0444 : 0644);
        }
        const auto names_before = test_files::folder_names(".");
        const std::string archive_before = snapshot("LAP.ZIP");
        const auto child = test_child::run(
            [&] {
                const step_result z = zip_hotlap(form, sheet);
                if (z.ok || z.path != "LAP.ZIP" || !z.detail.empty()) return 1;
                return z.reason == r.reason ? 0 : 2;
            },
            {.another_user = r.another_user});
        if (child.skipped) {
            std::printf("skipped: %s\n", child.why_skipped.c_str());
            continue;
        }
        EXPECT_EQ(child.status, 0) << "not refused with the reason " << r.reason;
        EXPECT_EQ(test_files::folder_names("."), names_before) << "a file was left or removed";
        EXPECT_EQ(snapshot("LAP.ZIP"), archive_before);
        EXPECT_EQ(read_file("OTHER.ZIP"), other_archive);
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
    // clang-format off
    const row rows[] = {
        {"written in this cycle", {"LAP.HLA", "LAP.HTA"}, nullptr},
        {"old sheet from an earlier run", {}, "Pitcard LAP.HTA: not written"},
        {"setup file at the sheet's name", {}, "Pitcard LAP.HTA: not written"},
        {"link at the sheet's name before writing", {}, "Pitcard LAP.HTA: not written"},
        {"link put at the sheet's name after writing", {}, "Pitcard LAP.HTA: a symbolic link, not followed"},
        {"another file put at the sheet's name after writing", {},
         "Pitcard LAP.HTA: not the file the Pitcard writer wrote"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::system("rm -rf ./*");
        hotlap("LAP.HLA", "LAP.HLA", "lap");
        write_file("secret", "private");
        form.setup_file = "";
        const std::string what = r.what;
        if (what == "old sheet from an earlier run") {
            write_file("LAP.HTA", "old sheet");
            sheet = sheet_outcome{};
            sheet.sheet_path = "LAP.HTA";
        } else if (what == "setup file at the sheet's name") {
            write_file("LAP.HTA", "setup bytes");
            form.setup_file = "LAP.HTA";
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
            ASSERT_EQ(rename("planted", "LAP.HTA"), 0);
        }
        const step_result z = zip_hotlap(form, sheet);
        EXPECT_EQ(z.path, "LAP.ZIP");
        EXPECT_EQ(z.ok, r.left_out == nullptr);
        if (r.left_out) {
            EXPECT_NE(z.reason.find(r.left_out), std::string::npos) << z.reason;
        }
        std::string detail;
        for (const std::string& e : r.entries) detail += (detail.empty() ? "" : ", ") + e;
        EXPECT_EQ(z.detail, detail);
        if (r.entries.empty()) {
            EXPECT_FALSE(exists("LAP.ZIP"));
            continue;
        }
        EXPECT_EQ(entries("LAP.ZIP"), r.entries);
        EXPECT_EQ(read_file("LAP.ZIP").find("private"), std::string::npos);
        if (r.entries.size() == 2) {
            EXPECT_EQ(extracted("LAP.ZIP", "LAP.HTA"), read_file("LAP.HTA"));
        }
    }
}

TEST_F(ZipHotlap, FileSizeLimitKeepsTheOldArchiveAndLeavesNoTemporaryFile) {
    hotlap("LAP.HLA", "LAP.HLA", "first");
    sheet = make_sheet(form);
    ASSERT_TRUE(zip_hotlap(form, sheet).ok);
    const std::string before = read_file("LAP.ZIP");
    // A hotlap that does not compress, far past the limit.
    std::string noise(200000, '\0');
    uint32_t x = 12345;
    // A linear congruential generator that wraps at 32 bits. The top byte is used because the low
    // bits of such a generator repeat after a few steps, and the bytes would then compress below
    // the limit.
    for (char& c : noise) c = char((x = x * 1103515245 + 12345) >> 24);
    write_file("LAP.HLA", noise);
    const auto names_before = test_files::folder_names(".");
    // The limit applies to the child alone, so the parent can still write its own files
    // afterwards.
    const auto child = test_child::run(
        [&] {
            const step_result z = zip_hotlap(form, sheet);
            return !z.ok && !z.reason.empty() ? 0 : 1;
        },
        {.file_size_limit = 50000});
    if (child.skipped) GTEST_SKIP() << child.why_skipped;
    EXPECT_EQ(child.status, 0) << "the step reported success";
    EXPECT_EQ(read_file("LAP.ZIP"), before);
    EXPECT_EQ(test_files::folder_names("."), names_before) << "a temporary file was left";
}

// An ending signal that comes while the archive is packed stops the packing
// at once: the temporary file goes, the old archive keeps every byte, and
// the signal then ends the program (or, caught, the step says why). The
// signal is sent from the first progress report, so it comes while the
// archive is being written, whatever the machine's speed.
TEST_F(ZipHotlap, AnEndingSignalWhilePackingStopsItAndKeepsTheOldArchive) {
    hotlap("LAP.HLA", "LAP.HLA", "first");
    sheet = make_sheet(form);
    ASSERT_TRUE(zip_hotlap(form, sheet).ok);
    const std::string before = read_file("LAP.ZIP");
    write_file("LAP.HLA", noise(8 << 20));
    const auto names_before = test_files::folder_names(".");
    archive_options options;
    options.progress_after_ms = 0;
    options.progress = [](int percent) {
        if (percent >= 0) raise(SIGALRM);
    };
    for (const bool caught : {false, true}) {
        SCOPED_TRACE(caught ? "caught by a handler" : "its default action");
        const auto child = test_child::run([&] {
            static volatile sig_atomic_t came = 0;
            if (caught)
                signal(SIGALRM, [](int) { came = 1; });
            else
                signal(SIGALRM, SIG_DFL);
            const step_result z = zip_hotlap(form, sheet, options);
            return !z.ok && came && z.reason == "stopped by the end of the run" ? 0 : 1;
        });
        EXPECT_EQ(child.status, caught ? 0 : -1)
            << (caught ? "not stopped with its reason" : "not ended by the signal");
        EXPECT_EQ(read_file("LAP.ZIP"), before);
        EXPECT_EQ(test_files::folder_names("."), names_before) << "a temporary file was left";
    }
    // Ignored when the run began (nohup, a background job): it ends
    // nothing, so it stops nothing either.
    const auto child = test_child::run([&] {
        signal(SIGALRM, SIG_IGN);
        return zip_hotlap(form, sheet, options).ok ? 0 : 1;
    });
    EXPECT_EQ(child.status, 0) << "an ignored signal stopped the packing";
    EXPECT_EQ(extracted("LAP.ZIP", "LAP.HLA"), noise(8 << 20));
}

// A run that finds another holding the archive waits for it, a bounded
// while, and then says so, with the archive as the other run has it.
TEST_F(ZipHotlap, AnArchiveAnotherRunHoldsIsWaitedForThenReported) {
    hotlap("LAP.HLA", "LAP.HLA", "first");
    sheet = make_sheet(form);
    ASSERT_TRUE(zip_hotlap(form, sheet).ok);
    const std::string before = read_file("LAP.ZIP");
    platform::file held;
    platform::file_turn turn;
    // The archive file itself is held, through an open of its own, which stands in for the other
    // run.
    ASSERT_EQ(platform::open_for_reading("LAP.ZIP", held), 0);
    ASSERT_EQ(turn.try_take(held), 0);
    write_file("LAP.HLA", "second");
    archive_options options;
    options.lock_wait_ms = 300;
    // The steady clock does not jump when the system time is set. Only the lower bound is checked,
    // as a busy machine may take longer.
    const auto started = std::chrono::steady_clock::now();
    const step_result z = zip_hotlap(form, sheet, options);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_FALSE(z.ok);
    EXPECT_EQ(z.reason, "being written by another run, waited 300 ms");
    EXPECT_EQ(read_file("LAP.ZIP"), before);
    EXPECT_TRUE(temporary_names("LAP.ZIP").empty());

    turn.release();  // the other run is done
    ASSERT_TRUE(zip_hotlap(form, sheet, options).ok);
    EXPECT_EQ(extracted("LAP.ZIP", "LAP.HLA"), "second");
}

// An archive that another run makes at the name while this one packs a
// new one is not overwritten: the run starts again from that archive, and
// both runs' entries stay.
TEST_F(ZipHotlap, AnArchiveMadeMeanwhileIsAddedToNotReplaced) {
    hotlap("LAP.HLA", "LAP.HLA", noise(1 << 20));
    sheet = make_sheet(form);
    // Lets the callback act once. It is called many times, and again when the run starts over,
    // when a second zip_open with ZIP_EXCL would fail because the archive is there.
    bool made = false;
    archive_options options;
    options.progress_after_ms = 0;
    options.progress = [&](int percent) {
        if (percent < 0 || made) return;
        made = true;
        int error = 0;
        // ZIP_EXCL fails if the name is taken, so this also shows that nothing stands at LAP.ZIP
        // while the new archive is being packed.
        zip_t* other = zip_open("LAP.ZIP", ZIP_CREATE | ZIP_EXCL, &error);
        ASSERT_NE(other, nullptr);
        zip_source_t* src = zip_source_buffer(other, "theirs", 6, 0);
        ASSERT_GE(zip_file_add(other, "OTHER.TXT", src, 0), 0);
        // The other archive is complete on disk before the callback returns, and so before the
        // step can put its own in place. A failed ASSERT here leaves only the lambda, and the step
        // goes on.
        ASSERT_EQ(zip_close(other), 0);
    };
    const step_result z = zip_hotlap(form, sheet, options);
    EXPECT_TRUE(made);
    EXPECT_TRUE(z.ok) << z.reason;
    EXPECT_EQ(entries("LAP.ZIP"), (std::vector<std::string>{"LAP.HLA", "LAP.HTA", "OTHER.TXT"}));
    EXPECT_EQ(extracted("LAP.ZIP", "OTHER.TXT"), "theirs");
    EXPECT_TRUE(temporary_names("LAP.ZIP").empty());
}

// The new archive is written under a temporary name of the program's own
// beside the old one; those that runs killed part way left are removed by
// the next run that writes the archive, those of running ones are not.
// Where the folder's file system makes files without a name, the archive
// is written into one: a run killed meanwhile leaves nothing, so no run
// looks for what others left and a neighbour's names stay. Elsewhere the
// temporary files of ended runs go before a named one of this run's own is
// made.
TEST_F(ZipHotlap, TheTemporaryArchiveHasNoNameOrClearsWhatEndedRunsLeft) {
    platform::file probe;
    std::string probe_name;
    ASSERT_EQ(platform::create_unnamed_replacement("PROBE", 0600, probe, probe_name), 0);
    const bool unnamed = probe_name.empty();
    probe.close();
    if (!unnamed) platform::remove_file(probe_name);

    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const std::string stale = "LAP.ZIP.new-" + std::to_string(ended) + "-0";
    const std::string running = "LAP.ZIP.new-" + std::to_string(getppid()) + "-0";
    const std::string other_archive = "OTHER.ZIP.new-" + std::to_string(ended) + "-0";
    for (const std::string& n : {stale, running, other_archive, std::string("LAP.ZIP.new-x-0")}) write_file(n, n);
    hotlap("LAP.HLA", "LAP.HLA", noise(6 << 20));
    sheet = make_sheet(form);
    std::vector<std::string> seen;
    archive_options options;
    options.progress_after_ms = 0;
    options.progress = [&](int percent) {
        if (percent >= 0 && seen.empty()) seen = temporary_names("LAP.ZIP");
    };
    ASSERT_TRUE(zip_hotlap(form, sheet, options).ok);
    std::vector<std::string> expected{running, "LAP.ZIP.new-x-0"};
    expected.push_back(unnamed ? stale : "LAP.ZIP.new-" + std::to_string(getpid()) + "-0");
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(exists(stale), unnamed);
    EXPECT_EQ(read_file(running), running);
    EXPECT_TRUE(exists("LAP.ZIP.new-x-0"));
    EXPECT_TRUE(exists(other_archive));
    EXPECT_EQ(entries("LAP.ZIP"), (std::vector<std::string>{"LAP.HLA", "LAP.HTA"}));
    EXPECT_EQ(temporary_names("LAP.ZIP").size(), unnamed ? 3u : 2u);
}

// Each entry deflated at zip's level, or stored when deflate would make it
// larger; small ones packed whole, big ones as they go. Every common reader
// takes the archive and finds the CRCs right.
TEST_F(ZipHotlap, EntriesAreDeflatedOrStoredAndEveryReaderAgrees) {
    std::string text;
    for (int i = 0; text.size() < (6u << 20); ++i) text += "lap " + std::to_string(i) + " sector times 1:23.456\n";
    struct row {
        const char* what;
        std::string bytes;
        const char* method;  // as zipinfo shows it
        double at_most;      // of the size, packed
    };
    const row rows[] = {
        {"empty", "", "stor", 1.0},
        {"small noise", noise(20000), "stor", 1.0},
        {"small text", text.substr(0, 100000), "defN", 0.2},
        {"big noise", noise(6 << 20, 7), "defN", 1.001},
        {"big text", text, "defN", 0.2},
        // Either side of the size packed whole: the pieces' last one a byte.
        {"text of exactly 4 MiB", text.substr(0, 4 << 20), "defN", 0.2},
        {"text one byte over 4 MiB", text.substr(0, (4 << 20) + 1), "defN", 0.2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::remove("LAP.ZIP");
        hotlap("LAP.HLA", "LAP.HLA", r.bytes);
        sheet = make_sheet(form);
        ASSERT_TRUE(zip_hotlap(form, sheet).ok);
        const std::string listing = run_tool({"zipinfo", "-l", "LAP.ZIP", "LAP.HLA"});
        EXPECT_NE(listing.find(" " + std::string(r.method) + " "), std::string::npos) << listing;
        int status = 0;
        zip_t* za = zip_open("LAP.ZIP", ZIP_RDONLY, &status);
        ASSERT_NE(za, nullptr);
        zip_stat_t st;
        ASSERT_EQ(zip_stat(za, "LAP.HLA", 0, &st), 0);
        EXPECT_EQ(st.size, r.bytes.size());
        EXPECT_LE(double(st.comp_size), r.at_most * double(r.bytes.size()) + 16);
        zip_discard(za);

        EXPECT_EQ(extracted("LAP.ZIP", "LAP.HLA"), r.bytes);
        run_tool({"unzip", "-tqq", "LAP.ZIP"}, &status);
        EXPECT_EQ(status, 0) << "unzip -t";
        const std::string seven = run_tool({"7z", "t", "LAP.ZIP"}, &status);
        EXPECT_EQ(status, 0) << "7z t";
        EXPECT_NE(seven.find("Everything is Ok"), std::string::npos) << seven;
        EXPECT_EQ(run_tool({"bsdtar", "-xOf", "LAP.ZIP", "LAP.HLA"}, &status), r.bytes);
        EXPECT_EQ(status, 0) << "bsdtar";
        run_tool({"/usr/bin/python3", "-c",
                  "import sys, zipfile\n"
                  "z = zipfile.ZipFile('LAP.ZIP')\n"
                  "sys.exit(1 if z.testzip() is not None else 0)\n"},
                 &status);
        EXPECT_EQ(status, 0) << "Python's zipfile";
    }
}

// Each entry carries its file's own permission bits, whatever the mask of
// whoever unpacks it; only the permission bits, never set-id ones.
TEST_F(ZipHotlap, EntriesKeepTheirFilesPermissions) {
    const struct {
        mode_t mode;
        const char* shown;  // zipinfo's
    } rows[] = {{0600, "-rw-------"}, {0640, "-rw-r-----"}, {0644, "-rw-r--r--"}, {04755, "-rwxr-xr-x"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shown);
        std::remove("LAP.ZIP");
        hotlap("LAP.HLA", "LAP.HLA", "lap");
        ASSERT_EQ(chmod("LAP.HLA", r.mode), 0);
        sheet = make_sheet(form);
        ASSERT_TRUE(zip_hotlap(form, sheet).ok);
        struct stat sheet_st;
        ASSERT_EQ(stat("LAP.HTA", &sheet_st), 0);
        const std::string listing = run_tool({"zipinfo", "LAP.ZIP"});
        EXPECT_NE(listing.find(std::string(r.shown) + " "), std::string::npos) << listing;
        std::string sheet_shown = "-";
        for (int bit = 8; bit >= 0; --bit) sheet_shown += (sheet_st.st_mode >> bit) & 1 ? "rwx"[(8 - bit) % 3] : '-';
        bool listed = false;
        for (const std::string& l : split_lines(listing))
            if (l.size() > 8 && l.compare(l.size() - 8, 8, " LAP.HTA") == 0) {
                EXPECT_EQ(l.substr(0, 10), sheet_shown) << l;
                listed = true;
            }
        EXPECT_TRUE(listed) << listing;
    }
}

namespace {

// Waits until the file system's clock has moved past the file's last
// change, so that the next change reads another time.
void wait_for_the_next_change_time(const char* path) {
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0);
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return;
        sched_yield();
    }
}

}  // namespace

// A hotlap changed while it is packed (emptied, rewritten in place at the
// same size, grown) makes no archive: the old one stays and the line says
// why.
TEST_F(ZipHotlap, AHotlapChangedWhileItIsPackedMakesNoArchive) {
    hotlap("LAP.HLA", "LAP.HLA", "first");
    sheet = make_sheet(form);
    ASSERT_TRUE(zip_hotlap(form, sheet).ok);
    const std::string before = read_file("LAP.ZIP");
    const std::string lap = noise(8 << 20);
    struct row {
        const char* what;
        void (*change)(const std::string& lap);
    };
    const row rows[] = {
        {"emptied", [](const std::string&) { truncate("LAP.HLA", 0); }},
        {"rewritten in place",
         [](const std::string& lap) {
             const int fd = open("LAP.HLA", O_WRONLY);
             (void)!pwrite(fd, lap.data() + 1, lap.size() - 1, 0);
             close(fd);
         }},
        {"grown",
         [](const std::string&) {
             const int fd = open("LAP.HLA", O_WRONLY | O_APPEND);
             (void)!write(fd, "more", 4);
             close(fd);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write_file("LAP.HLA", lap);
        wait_for_the_next_change_time("LAP.HLA");
        bool changed = false;
        archive_options options;
        options.progress_after_ms = 0;
        options.progress = [&](int percent) {
            if (percent >= 0 && !changed) r.change(lap), changed = true;
        };
        const step_result z = zip_hotlap(form, sheet, options);
        EXPECT_TRUE(changed);
        EXPECT_FALSE(z.ok);
        EXPECT_EQ(z.reason, "hotlap LAP.HLA: changed while it was packed");
        EXPECT_EQ(read_file("LAP.ZIP"), before);
        EXPECT_TRUE(temporary_names("LAP.ZIP").empty());
    }
}

// The progress is told from 0 up to 100 and then taken away; a packing
// shorter than the wait before it shows tells nothing.
TEST_F(ZipHotlap, ProgressRisesToAHundredThenEnds) {
    hotlap("LAP.HLA", "LAP.HLA", noise(2 << 20));
    sheet = make_sheet(form);
    std::vector<int> told;
    archive_options options;
    options.progress = [&](int percent) { told.push_back(percent); };
    ASSERT_TRUE(zip_hotlap(form, sheet, options).ok);  // the default half second
    EXPECT_TRUE(told.empty());
    options.progress_after_ms = 0;
    ASSERT_TRUE(zip_hotlap(form, sheet, options).ok);
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told.back(), -1);
    EXPECT_EQ(told[told.size() - 2], 100);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end() - 1));
    EXPECT_GE(told.front(), 0);

    // A big lap that deflates well rises through the middle, by what was
    // read of it, not by what it packed to.
    std::string text;
    for (int i = 0; text.size() < (16u << 20); ++i) text += "lap " + std::to_string(i) + " sector 1:23.456\n";
    write_file("LAP.HLA", text);
    told.clear();
    ASSERT_TRUE(zip_hotlap(form, sheet, options).ok);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end() - 1));
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](int p) { return p >= 40 && p <= 60; }))
        << ::testing::PrintToString(told);
}

// A ZIP's times run from 1980 to 2107; a file time outside is held to the
// nearest end, never wrapped into another year.
TEST_F(ZipHotlap, FileTimesOutsideTheZipsYearsAreHeldToItsEnds) {
    // Takes the year and month as written and gives the moment in local time, because a ZIP's
    // times carry no time zone.
    const auto local = [](int year, int mon, int day, int h, int m, int sec) {
        std::tm t{};
        t.tm_year = year - 1900, t.tm_mon = mon - 1, t.tm_mday = day, t.tm_hour = h, t.tm_min = m, t.tm_sec = sec;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    struct row {
        // The ZIP year is 7 bits counted from 1980. Without the limit 2110 would be 130, which
        // wraps to 2 and reads as 1982. Seconds are kept in steps of two, so the latest time that
        // fits ends in 58 and not 59.
        time_t file, stored;
    };
    const row rows[] = {
        {local(1979, 12, 31, 12, 0, 0), local(1980, 1, 1, 0, 0, 0)},
        {local(1970, 1, 2, 0, 0, 0), local(1980, 1, 1, 0, 0, 0)},
        {local(2001, 6, 15, 10, 20, 30), local(2001, 6, 15, 10, 20, 30)},
        {local(2110, 3, 1, 0, 0, 0), local(2107, 12, 31, 23, 59, 58)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        std::system("rm -rf ./*");
        hotlap("LAP.HLA", "LAP.HLA", "lap");
        sheet = make_sheet(form);
        // Access and modification time, in this order. Only the second is compared with the
        // archive.
        const utimbuf times{r.file, r.file};
        ASSERT_EQ(utime("LAP.HLA", &times), 0);
        ASSERT_TRUE(zip_hotlap(form, sheet).ok);
        int error = 0;
        zip_t* za = zip_open("LAP.ZIP", ZIP_RDONLY, &error);
        ASSERT_NE(za, nullptr);
        zip_stat_t st;
        ASSERT_EQ(zip_stat(za, "LAP.HLA", 0, &st), 0);
        EXPECT_EQ(st.mtime, r.stored);
        // Read through libzip here, whose mtime compares directly with a time_t. zip_discard
        // closes the archive without writing anything back.
        zip_discard(za);
    }
}
