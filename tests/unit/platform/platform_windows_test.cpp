// The file services on Windows (run under wine by scripts/windows.sh): file
// identity by volume and index, binary files, the replace, links, drive
// prefixes in the search, the program's own path, the words for Windows'
// errors, paths past the old 260-character limit.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/dir_search.h"
#include "platform/command_line.h"
#include "platform/config_folder.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/replace.h"
#include "platform/turns.h"
#include "platform/win/wide.h"
#include "record/form_record.h"
#include "sheet/archive.h"
#include "sheet/sheet_writer.h"
#include "support/test_files.h"

namespace {

using test_files::read_file;
using test_files::write_file;

struct WindowsFiles : ::testing::Test {
    test_files::scratch_folder dir{"pitcard-win"};
    test_files::current_folder inside{dir.path};
};

// A symbolic link to a file; false where the system lets no one make one
// (on Windows only administrators and developer mode may).
bool make_link(const std::string& link, const std::string& target) {
    return CreateSymbolicLinkW(platform::win::wide(link).c_str(), platform::win::wide(target).c_str(),
                               0x2 /* unprivileged */) ||
           CreateSymbolicLinkW(platform::win::wide(link).c_str(), platform::win::wide(target).c_str(), 0);
}

}  // namespace

TEST_F(WindowsFiles, SpellingsOfOneNameAreOneFile) {
    write_file(dir.at("lap.hta"), "setup");
    platform::file_id lower, upper;
    ASSERT_EQ(platform::identity_of("lap.hta", lower), 0);
    ASSERT_EQ(platform::identity_of("LAP.HTA", upper), 0);
    EXPECT_TRUE(lower == upper) << "the disk ignores case: one file";
    write_file(dir.at("other.hta"), "setup");
    platform::file_id other;
    ASSERT_EQ(platform::identity_of("other.hta", other), 0);
    EXPECT_TRUE(other != lower);
}

TEST_F(WindowsFiles, SheetIsNotWrittenOverASetupOfTheSameNameInOtherCase) {
    // Hotlap LAP.HLA gives the sheet LAP.HTA, which on this disk is the
    // setup file lap.hta.
    write_file(dir.at("LAP.HLA"), "hotlap");
    write_file(dir.at("lap.hta"), std::string(84, '\x07'));
    form_record form = default_form();
    form.hotlap_file = "LAP.HLA";
    form.setup_file = "lap.hta";
    EXPECT_FALSE(make_sheet(form).written);
    EXPECT_EQ(read_file(dir.at("lap.hta")), std::string(84, '\x07'));
    EXPECT_EQ(read_file(dir.at("LAP.HLA")), "hotlap");
}

TEST_F(WindowsFiles, BytesGoAndComeAsTheyAre) {
    // The C runtime's text mode would write CR LF for LF and stop reading at 0x1A.
    const std::string bytes("line\nnext\r\n\x1a"
                            "after\0end",
                            24);
    platform::file f;
    ASSERT_EQ(platform::open_for_writing("bytes.bin", f), 0);
    ASSERT_EQ(platform::write_all(f, bytes.data(), bytes.size()), 0);
    ASSERT_EQ(f.close(), 0);
    EXPECT_EQ(read_file(dir.at("bytes.bin")), bytes);
    ASSERT_EQ(platform::open_for_reading("bytes.bin", f), 0);
    std::string back;
    ASSERT_EQ(platform::read_whole(f, back), 0);
    EXPECT_EQ(back, bytes);
    platform::file_info info;
    ASSERT_EQ(platform::info_of(f, info), 0);
    EXPECT_TRUE(info.regular);
    EXPECT_EQ(info.size, bytes.size());

    // Cutting keeps the position, as on POSIX; the file is never emptied by opening it.
    ASSERT_EQ(platform::open_for_writing("bytes.bin", f), 0);
    ASSERT_EQ(platform::truncate_file(f, 4), 0);
    f.close();
    EXPECT_EQ(read_file(dir.at("bytes.bin")), "line");
}

TEST_F(WindowsFiles, FoldersAndDevicesAreNotRegularFiles) {
    CreateDirectoryW(L"folder", nullptr);
    platform::file f;
    EXPECT_EQ(platform::open_for_reading("folder", f), platform::error_not_regular);
    EXPECT_EQ(platform::open_for_writing("folder", f), platform::error_not_regular);
    EXPECT_EQ(platform::open_for_reading("NUL", f), platform::error_not_regular);
    EXPECT_NE(platform::open_for_reading("missing.hla", f), 0);
    platform::path_info info;
    ASSERT_EQ(platform::look_at("folder", info), 0);
    EXPECT_EQ(info.kind, platform::file_kind::folder);
    EXPECT_TRUE(info.writable);
    ASSERT_EQ(platform::look_at("missing.hla", info), 0);
    EXPECT_EQ(info.kind, platform::file_kind::none);
}

TEST_F(WindowsFiles, ReplaceMovesOverTheOldFileAndLeavesAReadOnlyOneAlone) {
    write_file(dir.at("pitcard.CFG"), "old settings");
    const std::string image(FORM_REC_SIZE, '\x1a');
    platform::replace_result r = platform::replace_file("pitcard.CFG", image.data(), image.size());
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_FALSE(r.in_place);
    EXPECT_EQ(read_file(dir.at("pitcard.CFG")), image);
    EXPECT_EQ(test_files::folder_names(dir.path), std::vector<std::string>{"pitcard.CFG"});

    ASSERT_TRUE(SetFileAttributesW(L"pitcard.CFG", FILE_ATTRIBUTE_READONLY));
    r = platform::replace_file("pitcard.CFG", "new", 3);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, platform::error_read_only);
    EXPECT_EQ(read_file(dir.at("pitcard.CFG")), image);
    EXPECT_EQ(test_files::folder_names(dir.path), std::vector<std::string>{"pitcard.CFG"});
}

// The archive is renamed over the old one, which no open file may hold
// here: a second hotlap adds its pair, and a run holding the archive's
// turn makes the next one wait and then say so, the archive unchanged.
TEST_F(WindowsFiles, AnArchiveUpdatedKeepsItsEntriesAndWaitsForItsTurn) {
    for (const char* lap : {"GP2MON.HLA", "GP2MON.HLB"}) {
        write_file(dir.at(lap), lap);
        form_record form = default_form();
        form.hotlap_file = lap;
        const sheet_outcome sheet = make_sheet(form);
        ASSERT_TRUE(sheet.written);
        const step_result z = zip_hotlap(form, sheet);
        EXPECT_TRUE(z.ok) << z.reason;
    }
    int error = 0;
    zip_t* za = zip_open("GP2MON.ZIP", ZIP_RDONLY, &error);
    ASSERT_NE(za, nullptr);
    EXPECT_EQ(zip_get_num_entries(za, 0), 4);
    zip_discard(za);
    // No temporary file is left; the turns' lock file stays, hidden.
    EXPECT_EQ(test_files::folder_names(dir.path),
              (std::vector<std::string>{"GP2MON.HLA", "GP2MON.HLB", "GP2MON.HTA", "GP2MON.HTB", "GP2MON.ZIP",
                                        "GP2MON.ZIP.lock"}));
    EXPECT_TRUE(GetFileAttributesW(L"GP2MON.ZIP.lock") & FILE_ATTRIBUTE_HIDDEN);

    const std::string before = read_file(dir.at("GP2MON.ZIP"));
    platform::file held;
    platform::file_turn turn;
    ASSERT_EQ(platform::open_for_reading("GP2MON.ZIP", held), 0);
    ASSERT_EQ(turn.try_take(held), 0);
    form_record form = default_form();
    form.hotlap_file = "GP2MON.HLA";
    archive_options options;
    options.lock_wait_ms = 100;
    const step_result z = zip_hotlap(form, make_sheet(form), options);
    EXPECT_FALSE(z.ok);
    EXPECT_EQ(z.reason, "being written by another run, waited 100 ms");
    EXPECT_EQ(read_file(dir.at("GP2MON.ZIP")), before);
}

// Writes a file last written two minutes ago, as a killed run leaves it.
void write_old_file(const std::string& path, const std::string& bytes) {
    write_file(path, bytes);
    HANDLE h = CreateFileW(platform::win::wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= 120ull * 10'000'000ull;
    const FILETIME then{t.LowPart, t.HighPart};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then));
    CloseHandle(h);
}

TEST_F(WindowsFiles, StaleReplacementsOfEndedRunsGo) {
    write_file(dir.at("pitcard.CFG"), "settings");
    // One of a process that has ended, an old one of this process (which
    // is replacing nothing while it looks), and a name of another pattern.
    write_old_file(dir.at("pitcard.CFG.new-999999991-0"), "stale");
    write_old_file(dir.at("pitcard.CFG.new-" + std::to_string(GetCurrentProcessId()) + "-0"), "ours");
    write_file(dir.at("pitcard.CFG.new-x-0"), "not a temporary file of the replace");
    write_old_file(dir.at("PITCARD.cfg.new-999999992-1"), "the disk ignores case");
    EXPECT_EQ(platform::remove_stale_replacements(dir.at("pitcard.CFG")), 3);
    EXPECT_EQ(test_files::folder_names(dir.path), (std::vector<std::string>{"pitcard.CFG", "pitcard.CFG.new-x-0"}));
}

// A process id of another session's or machine's run on a shared folder
// means nothing here, not even when it is this run's own number: its
// temporary file, written a moment ago, is still being written and stays.
TEST_F(WindowsFiles, AFreshReplacementOfARunNotSeenHereStays) {
    for (const std::string& pid : {std::string("999999993"), std::to_string(GetCurrentProcessId())}) {
        SCOPED_TRACE(pid);
        const std::string name = "GP2MON.ZIP.new-" + pid + "-0";
        write_file(dir.at(name), "being written elsewhere");
        EXPECT_EQ(platform::remove_stale_replacements(dir.at("GP2MON.ZIP")), 0);
        EXPECT_EQ(test_files::folder_names(dir.path), (std::vector<std::string>{name}));
        std::remove(dir.at(name).c_str());
    }
}

// A file the user may change is the user's, the read-only attribute
// notwithstanding (only the user made it so); bytes go to and come from
// an offset, as a rewrite in place writes and reads them.
TEST_F(WindowsFiles, TheUsersOwnFilesAndWritesAtAnOffset) {
    write_file(dir.at("mine.CFG"), "0123456789");
    platform::path_info info;
    ASSERT_EQ(platform::look_at(dir.at("mine.CFG"), info), 0);
    EXPECT_EQ(info.owner, platform::file_owner::user);
    SetFileAttributesW(platform::win::wide(dir.at("mine.CFG")).c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(platform::look_at(dir.at("mine.CFG"), info), 0);
    EXPECT_EQ(info.owner, platform::file_owner::user);
    EXPECT_FALSE(info.writable);
    SetFileAttributesW(platform::win::wide(dir.at("mine.CFG")).c_str(), FILE_ATTRIBUTE_NORMAL);

    platform::file f;
    ASSERT_EQ(platform::open_for_writing(dir.at("mine.CFG"), f), 0);
    char old[4] = {};
    size_t got = 0;
    ASSERT_EQ(platform::read_at(f, 3, old, sizeof old, got), 0);
    EXPECT_EQ(std::string(old, got), "3456");
    ASSERT_EQ(platform::write_at(f, 8, "abcd", 4), 0);
    ASSERT_EQ(platform::read_at(f, 8, old, sizeof old, got), 0);
    EXPECT_EQ(std::string(old, got), "abcd");
    f.close();
    EXPECT_EQ(read_file(dir.at("mine.CFG")), "01234567abcd");
}

TEST_F(WindowsFiles, LinksAreRefusedWhereTheyAreNotFollowed) {
    write_file(dir.at("target.HTA"), "kept");
    if (!make_link("LAP.HTA", "target.HTA")) GTEST_SKIP() << "symbolic links cannot be made here";
    platform::path_info info;
    ASSERT_EQ(platform::look_at("LAP.HTA", info), 0);
    // wine makes a link of the host's, which its files show as the file it
    // leads to, not as a reparse point.
    if (info.kind != platform::file_kind::link) GTEST_SKIP() << "links here are not reparse points";
    platform::file f;
    EXPECT_EQ(platform::open_for_writing("LAP.HTA", f), platform::error_link);
    EXPECT_EQ(platform::open_for_reading("LAP.HTA", f, false), platform::error_link);
    EXPECT_EQ(platform::open_for_reading("LAP.HTA", f, true), 0);

    // The sheet's name is a link: no sheet, the link's target untouched.
    write_file(dir.at("LAP.HLA"), "hotlap");
    form_record form = default_form();
    form.hotlap_file = "LAP.HLA";
    EXPECT_FALSE(make_sheet(form).written);
    EXPECT_EQ(read_file(dir.at("target.HTA")), "kept");
}

TEST_F(WindowsFiles, SearchTakesADrivePrefixAndListsNormalFilesOnly) {
    write_file(dir.at("LAP1.HLA"), "1");
    write_file(dir.at("LAP2.HLA"), "2");
    write_file(dir.at("HIDDEN.HLA"), "h");
    SetFileAttributesW(L"HIDDEN.HLA", FILE_ATTRIBUTE_HIDDEN);
    write_file(dir.at("SYSTEM.HLA"), "s");
    SetFileAttributesW(L"SYSTEM.HLA", FILE_ATTRIBUTE_SYSTEM);
    CreateDirectoryW(L"FOLDER.HLA", nullptr);

    wchar_t cwd[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, cwd), 2u);
    ASSERT_EQ(cwd[1], L':');
    // The long-path prefix's '?' is part of the folder's name, not of the pattern.
    const std::string prefixed = "\\\\?\\" + platform::win::narrow(cwd) + "\\*.HLA";
    for (const std::string& pattern : {std::string("*.HLA"), std::string(1, char(cwd[0])) + ":*.hla", prefixed}) {
        SCOPED_TRACE(pattern);
        search_block b;
        std::vector<std::string> names;
        for (int r = findfirst(pattern.c_str(), &b, fa_normal); r == 0; r = findnext(&b)) names.push_back(b.ff_name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"LAP1.HLA", "LAP2.HLA"}));
    }
}

TEST(WindowsProgram, OwnPathIsTheRunningExecutable) {
    const std::string self = platform::own_program_path(nullptr);
    ASSERT_GT(self.size(), 4u);
    EXPECT_EQ(self[1], ':');
    EXPECT_EQ(self.substr(self.size() - 4), ".exe");
    platform::path_info info;
    ASSERT_EQ(platform::look_at(self, info), 0);
    EXPECT_EQ(info.kind, platform::file_kind::regular);
}

TEST(WindowsProgram, ConfigurationFolderIsAppData) {
    wchar_t saved[32768];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", saved, 32768);
    SetEnvironmentVariableW(L"APPDATA", L"C:\\Users\\Player\\AppData\\Roaming");
    EXPECT_EQ(platform::user_config_folder(), "C:/Users/Player/AppData/Roaming");
    SetEnvironmentVariableW(L"APPDATA", L"C:\\Users\\Player\\..\\Shared\\.\\AppData\\");
    EXPECT_EQ(platform::user_config_folder(), "C:/Users/Shared/AppData");
    SetEnvironmentVariableW(L"APPDATA", L"\\\\server\\share\\..\\..\\roaming");
    EXPECT_EQ(platform::user_config_folder(), "//server/share/roaming");  // never above the share
    SetEnvironmentVariableW(L"APPDATA", L"relative");
    EXPECT_EQ(platform::user_config_folder(), "");
    SetEnvironmentVariableW(L"APPDATA", n ? saved : nullptr);
}

TEST(WindowsProgram, WideTextCrossesToUtf8AndBack) {
    const std::string utf8 = "GP2\xc3\x84rger\xe2\x94\x80.HLA";  // an umlaut and a box line
    EXPECT_EQ(platform::win::wide(utf8), std::wstring(L"GP2\u00C4rger\u2500.HLA"));
    EXPECT_EQ(platform::win::narrow(platform::win::wide(utf8)), utf8);
}

TEST(WindowsErrors, WordsAWindowsUserKnows) {
    using platform::win::errno_of;
    const struct {
        DWORD code;
        std::string words;
    } cases[] = {
        {ERROR_SHARING_VIOLATION, "used by another program"},
        {ERROR_LOCK_VIOLATION, "used by another program"},
        {ERROR_INVALID_NAME, "not a valid file name"},
        {ERROR_BAD_NETPATH, "the network path cannot be reached"},
        {ERROR_BAD_NET_NAME, "the network path cannot be reached"},
        {ERROR_ACCESS_DENIED, "access denied"},
        {ERROR_FILENAME_EXCED_RANGE, "the path is too long"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::error_text(errno_of(c.code)), c.words) << c.code;
    // A file that may not be had now, whose callers may try again.
    for (DWORD code : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION})
        EXPECT_TRUE(platform::access_refused(errno_of(code))) << code;
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_INVALID_NAME, ERROR_BAD_NETPATH, ERROR_DISK_FULL})
        EXPECT_FALSE(platform::access_refused(errno_of(code))) << code;
    // Those every system has keep their errno value, which callers look at.
    EXPECT_EQ(errno_of(ERROR_FILE_NOT_FOUND), ENOENT);
    EXPECT_EQ(errno_of(ERROR_PATH_NOT_FOUND), ENOENT);
    EXPECT_EQ(errno_of(ERROR_DISK_FULL), ENOSPC);
    EXPECT_EQ(errno_of(ERROR_SUCCESS), 0);
    // No code of the system's gets "Unknown error" or no words at all: the
    // message table, or the code named.
    for (DWORD code = 1; code < 16000; ++code) {
        const std::string words = platform::error_text(errno_of(code));
        ASSERT_FALSE(words.empty()) << code;
        ASSERT_EQ(words.find("Unknown error"), std::string::npos) << code;
        ASSERT_EQ(words.find_first_of("\r\n"), std::string::npos) << code;
    }
}

TEST_F(WindowsFiles, AFileHeldByAnotherProgramOrANameWindowsRefusesIsSaidSo) {
    write_file(dir.at("LAP.HTA"), "old");
    // Opened as another program would, sharing nothing.
    HANDLE held = CreateFileW(L"LAP.HTA", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    platform::file f;
    EXPECT_EQ(platform::error_text(platform::open_for_reading("LAP.HTA", f)), "used by another program");
    const platform::replace_result r = platform::replace_file("LAP.HTA", "new", 3);
    CloseHandle(held);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(platform::access_refused(r.error)) << r.reason;
    EXPECT_EQ(read_file(dir.at("LAP.HTA")), "old");
    EXPECT_EQ(test_files::folder_names(dir.path), std::vector<std::string>{"LAP.HTA"});
    EXPECT_EQ(r.reason.find("Unknown"), std::string::npos) << r.reason;

    const int invalid = platform::open_for_writing("LAP<1>.HTA", f);
    EXPECT_EQ(platform::error_text(invalid), "not a valid file name");
}

TEST(WindowsPaths, LongPathsGoBehindTheLongPathPrefix) {
    using platform::win::wide_path;
    EXPECT_EQ(wide_path("LAPS/GP2MON.HTA"), L"LAPS/GP2MON.HTA");
    // The prefix takes no '/' between folders: the program's own go back to '\'.
    EXPECT_EQ(wide_path("//?/C:/LAPS/GP2MON.HTA"), L"\\\\?\\C:\\LAPS\\GP2MON.HTA");
    EXPECT_EQ(wide_path("\\\\?\\C:\\LAPS\\GP2MON.HTA"), L"\\\\?\\C:\\LAPS\\GP2MON.HTA");
    const std::string deep = "C:/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/../c/LAP.HTA";
    EXPECT_EQ(wide_path(deep), L"\\\\?\\C:\\" + std::wstring(120, L'a') + L"\\c\\LAP.HTA");
    const std::string share = "//server/share/" + std::string(250, 'd') + "/LAP.HTA";
    EXPECT_EQ(wide_path(share), L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L'd') + L"\\LAP.HTA");
}

// The folder a path is in and the name in it, the way the settings beside
// the program and the replace's temporary files find their folder: a
// drive's root keeps its separator ("E:" alone is the drive's current
// folder, another place).
TEST(WindowsPaths, FolderAndNameOfAPath) {
    struct row {
        const char* path;
        const char* folder;
        const char* name;
    };
    // clang-format off
    const row rows[] = {
        {"E:/pitcard.CFG", "E:/", "pitcard.CFG"},  {"E:\\pitcard.CFG", "E:\\", "pitcard.CFG"},
        {"E:pitcard.CFG", "E:", "pitcard.CFG"},    {"C:\\GP2\\LAP.HLA", "C:\\GP2", "LAP.HLA"},
        {"C:/GP2/LAPS/LAP.HLA", "C:/GP2/LAPS", "LAP.HLA"}, {"/LAP.HLA", "/", "LAP.HLA"},
        {"LAP.HLA", ".", "LAP.HLA"},
    };
    // clang-format on
    for (const row& r : rows) {
        EXPECT_EQ(platform::folder_of(r.path), r.folder) << r.path;
        EXPECT_EQ(platform::name_of(r.path), r.name) << r.path;
    }
    // A name inside a folder: the program's own '/' between them, none after a root or a drive.
    EXPECT_EQ(platform::path_in("C:/GP2", "LAP.HLA"), "C:/GP2/LAP.HLA");
    EXPECT_EQ(platform::path_in("C:\\GP2", "LAP.HLA"), "C:\\GP2/LAP.HLA");
    EXPECT_EQ(platform::path_in("E:/", "LAP.HLA"), "E:/LAP.HLA");
    EXPECT_EQ(platform::path_in("E:", "LAP.HLA"), "E:LAP.HLA");
}

TEST_F(WindowsFiles, AHotlapNamedWithTheLongPathPrefixGetsItsPitcard) {
    write_file(dir.at("LAP.HLA"), std::string(300, 'h'));
    wchar_t full[MAX_PATH];
    ASSERT_GT(GetFullPathNameW(L"LAP.HLA", MAX_PATH, full, nullptr), 0u);
    const std::string prefixed = "\\\\?\\" + platform::win::narrow(full);
    ASSERT_LE(prefixed.size(), 79u) << prefixed;
    form_record form = default_form();
    form.hotlap_file = prefixed.c_str();
    EXPECT_EQ(write_sheet(form), 0);
    EXPECT_EQ(read_file(dir.at("LAP.HTA")).rfind("Grand Prix 2 - Pitcard for LAP.HLA\r\n", 0), 0u);
}

TEST_F(WindowsFiles, FoldersAreMadeBelowTheRootOfAnyKindOfPath) {
    wchar_t full[MAX_PATH];
    ASSERT_GT(GetFullPathNameW(L"made", MAX_PATH, full, nullptr), 0u);
    const std::string made = platform::win::narrow(full);  // C:\...\made
    std::string slashed = made;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // Beside the plain forms, the long-path prefix with either separator,
    // as the program's own '/' may give it.
    for (const std::string& path :
         {made + "\\a\\b", slashed + "/c/d", "\\\\?\\" + made + "\\e\\f", "//?/" + slashed + "/g/h"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::make_folders(path, 0700), 0);
        platform::path_info info;
        ASSERT_EQ(platform::look_at(path, info), 0);
        EXPECT_EQ(info.kind, platform::file_kind::folder);
        EXPECT_EQ(platform::make_folders(path, 0700), 0) << "a second time: all there";
    }
    EXPECT_EQ(test_files::folder_names(dir.at("made")), (std::vector<std::string>{"a", "c", "e", "g"}));
}

TEST_F(WindowsFiles, APitcardWhosePathFitsIsWrittenInAFolderNearTheLimit) {
    // Folders to 240 characters, the Pitcard's path to 252: the temporary
    // name beside it (".new-", the process id, an attempt number) passes 260.
    std::string folder = dir.path;
    for (int level = 0; folder.size() < 240; ++level) {
        folder += "/" + std::string(std::min<size_t>(40, 240 - folder.size()), char('a' + level));
        ASSERT_EQ(platform::make_folders(folder, 0700), 0) << folder.size();
    }
    const std::string hotlap = folder + "/GP2MON1.HLA";
    write_file(hotlap, std::string(300, 'h'));
    form_record form = default_form();
    const std::string sheet = folder + "/GP2MON1.HTA";
    ASSERT_LT(sheet.size(), 260u);
    ASSERT_GT(sheet.size() + std::string(".new-").size() + std::to_string(GetCurrentProcessId()).size() + 2, 260u);
    // The record's names are relative, as typed in the folder itself.
    test_files::current_folder in_deep{folder};
    form.hotlap_file = "GP2MON1.HLA";
    EXPECT_EQ(write_sheet(form), 0);
    EXPECT_EQ(read_file(sheet).rfind("Grand Prix 2 - Pitcard for GP2MON1.HLA\r\n", 0), 0u);
    // The replace over it too, with nothing left beside it.
    const platform::replace_result r = platform::replace_file(sheet, "again", 5);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(read_file(sheet), "again");
    EXPECT_EQ(test_files::folder_names(folder), (std::vector<std::string>{"GP2MON1.HLA", "GP2MON1.HTA"}));
}

// A Pitcard or an archive that another program holds open (an editor, a
// ZIP viewer) cannot be replaced: the line says it is in use, whether that
// program shares nothing or lets others read it too.
TEST_F(WindowsFiles, APitcardOrArchiveHeldOpenIsUsedByAnotherProgram) {
    write_file(dir.at("GP2MON.HLA"), std::string(300, 'h'));
    form_record form = default_form();
    form.hotlap_file = "GP2MON.HLA";
    const sheet_outcome first = make_sheet(form);
    ASSERT_TRUE(first.written);
    ASSERT_TRUE(zip_hotlap(form, first).ok);
    const std::string zip_before = read_file(dir.at("GP2MON.ZIP"));
    struct holding {
        const char* what;
        DWORD share;
    };
    for (const holding& h : {holding{"sharing nothing", 0}, holding{"sharing reading", FILE_SHARE_READ}}) {
        SCOPED_TRACE(h.what);
        HANDLE pitcard = CreateFileW(L"GP2MON.HTA", GENERIC_READ, h.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(pitcard, INVALID_HANDLE_VALUE);
        const sheet_outcome sheet = make_sheet(form);
        CloseHandle(pitcard);
        EXPECT_FALSE(sheet.written);
        EXPECT_EQ(sheet.result.reason, "used by another program");

        HANDLE archive = CreateFileW(L"GP2MON.ZIP", GENERIC_READ, h.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(archive, INVALID_HANDLE_VALUE);
        const step_result z = zip_hotlap(form, make_sheet(form));
        CloseHandle(archive);
        EXPECT_FALSE(z.ok);
        EXPECT_NE(z.reason.find("used by another program"), std::string::npos) << z.reason;
        EXPECT_EQ(read_file(dir.at("GP2MON.ZIP")), zip_before);
    }
}

namespace {

// Gives the file at path the owner of the SID in string form; false where
// the file system keeps no owners of the program's giving.
bool give_owner(const std::wstring& path, const wchar_t* sid_text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(sid_text, &sid)) return false;
    const DWORD e = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION, sid, nullptr, nullptr, nullptr);
    // Read back: a file system may take an owner and keep none.
    PSID kept = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    bool same = e == ERROR_SUCCESS &&
                GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &kept, nullptr, nullptr,
                                      nullptr, &sd) == ERROR_SUCCESS &&
                kept && EqualSid(kept, sid);
    if (sd) LocalFree(sd);
    LocalFree(sid);
    return same;
}

// The running user's SID, in string form.
std::wstring own_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::vector<unsigned char> buf(512);
    DWORD size = 0;
    std::wstring text;
    wchar_t* s = nullptr;
    if (GetTokenInformation(token, TokenUser, buf.data(), DWORD(buf.size()), &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, &s)) {
        text = s;
        LocalFree(s);
    }
    CloseHandle(token);
    return text;
}

}  // namespace

// Whose a file is comes from the owner the system keeps for it, not from
// what the user may do with it: a read-only file the user cannot even
// change the attributes of is still the user's; one of the system's own
// accounts is the system's; anyone else's is another user's.
TEST_F(WindowsFiles, WhoseAFileIsComesFromItsOwner) {
    write_file(dir.at("pitcard.CFG"), std::string(556, '\0'));
    const std::wstring path = platform::win::wide(dir.at("pitcard.CFG"));
    struct owner_case {
        std::wstring sid;
        platform::file_owner owner;
    };
    const owner_case cases[] = {
        {L"S-1-5-18", platform::file_owner::system},      // the system itself
        {L"S-1-5-32-544", platform::file_owner::system},  // the administrators
        {L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", platform::file_owner::system},
        {L"S-1-5-21-1111111111-2222222222-3333333333-1001", platform::file_owner::other},  // another user
        {own_sid(), platform::file_owner::user},
    };
    for (const owner_case& c : cases) {
        SCOPED_TRACE(platform::win::narrow(c.sid));
        // wine keeps the host's owners: a file is the user's or not.
        if (!give_owner(path, c.sid.c_str())) {
            std::printf("the owner %s cannot be given here: not tried\n", platform::win::narrow(c.sid).c_str());
            continue;
        }
        platform::path_info at;
        ASSERT_EQ(platform::look_at(dir.at("pitcard.CFG"), at), 0);
        EXPECT_EQ(at.owner, c.owner);
        platform::file f;
        platform::file_info info;
        ASSERT_EQ(platform::open_for_reading(dir.at("pitcard.CFG"), f), 0);
        ASSERT_EQ(platform::info_of(f, info), 0);
        EXPECT_EQ(info.owner, c.owner);
    }

    // The user's own, read-only, with the right to change its attributes
    // taken away from everyone (wine as a user other than root: the host
    // refuses the change to a file without write permission): still the
    // user's.
    give_owner(path, own_sid().c_str());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FR;;;WD)", SDDL_REVISION_1, &sd, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
    const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
    LocalFree(sd);
    ASSERT_EQ(set, DWORD(ERROR_SUCCESS));
    platform::path_info at;
    ASSERT_EQ(platform::look_at(dir.at("pitcard.CFG"), at), 0);
    EXPECT_EQ(at.owner, platform::file_owner::user);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The archive's turn is a lock the file system carries, on a lock file
// beside the archive, so that it holds against runs that share no system
// objects with this one (another session, another machine): a lock taken
// on that file by another means than the program's own turns keeps the
// archive waiting, and once it goes the update goes through.
TEST_F(WindowsFiles, TheArchivesTurnIsALockOnTheFileSystem) {
    write_file(dir.at("GP2MON.HLA"), std::string(300, 'h'));
    form_record form = default_form();
    form.hotlap_file = "GP2MON.HLA";
    ASSERT_TRUE(zip_hotlap(form, make_sheet(form)).ok);
    HANDLE other =
        CreateFileW(L"GP2MON.ZIP.lock", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at));
    archive_options options;
    options.lock_wait_ms = 100;
    const step_result held = zip_hotlap(form, make_sheet(form), options);
    EXPECT_FALSE(held.ok);
    EXPECT_EQ(held.reason, "being written by another run, waited 100 ms");
    UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &at);
    CloseHandle(other);
    EXPECT_TRUE(zip_hotlap(form, make_sheet(form), options).ok);
}
