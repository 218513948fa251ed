// The sheet writer on POSIX systems: links, FIFOs, permission bits, other
// users and file size limits at the sheet's name.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "record/form_record.h"
#include "sheet/sheet_writer.h"
#include "sheet_writer_fixture.h"
#include "support/child_process.h"
#include "support/test_files.h"
#include "support/test_files_posix.h"

namespace {

using sheet_writer_test::example_setup_bytes;
using sheet_writer_test::first_line;
using sheet_writer_test::WriteSheet;
using test_files::exists;
using test_files::read_file;
using test_files::snapshot;
using test_files::write_file;

}  // namespace

// Opening a pipe for writing normally waits until somebody reads from it, so a writer that did not
// look first would hang here instead of failing.
TEST_F(WriteSheet, SheetThatCannotBeCreatedInPlaceOfAPipe) {
    test_files::make_fifo("PIPE.HTA", 0644);  // a pipe in the sheet's place: no writing into it
    lap("PIPE.HLA");
    EXPECT_FALSE(make_sheet(form).written);
}

// A plain open for writing would follow the link and cut the victim's contents. Both checks are
// needed: the sheet is reported as not written, and the file behind the link keeps its bytes.
TEST_F(WriteSheet, PlantedLinkAtTheSheetNameIsNotFollowed) {
    write_file("victim", "precious");
    ASSERT_EQ(symlink("victim", "LAP.HTA"), 0);
    lap("LAP.HLA");
    EXPECT_FALSE(make_sheet(form).written);
    EXPECT_EQ(read_file("victim"), "precious");
}

// What the writer meets at the sheet's name, and what it leaves on disk:
// never a file written through a link, never a temporary file, never an
// old Pitcard cut or lost.
TEST_F(WriteSheet, PlantedNamesAtTheSheetAreRefusedAndLeftAsTheyWere) {
    struct row {
        // Not only the trace text: the chain of comparisons below picks what to plant by this
        // wording, so a changed text needs its branch changed too.
        const char* what;
        const char* setup;  // the form's setup file
        bool another_user;  // the Pitcard is another user's
        // Compared whole with the outcome's reason, so the wording is part of what is tested.
        const char* reason;
    };
    // clang-format off
    const row rows[] = {
        {"symbolic link to another file", "", false, "a symbolic link, left as it is"},
        {"dangling symbolic link", "", false, "a symbolic link, left as it is"},
        {"folder", "", false, "not a regular file, left as it is"},
        {"pipe", "", false, "not a regular file, left as it is"},
        {"setup file named like the sheet", "LAP.HTA", false, "the same name as the setup file"},
        {"hard link to the setup file", "CAR.CSA", false, "the same file as the setup file"},
        {"read-only Pitcard", "", false, "read-only, left as it is"},
        {"Pitcard of another user", "", true, "belongs to another user, left as it is"},
        // In a folder others may write, anyone may have made that name.
        {"second name of another file", "", false, "has more than one name, in a folder others may write, left as it is"},
    };
    // clang-format on
    test_files::set_mode(dir.path, 0777);  // the unprivileged user may make files here
    // The order inside matters: clear the folder, plant the name, record names and contents, run
    // the writer, then compare with the record.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Removes what the row before left. The fixture has made the scratch folder the current
        // one, so the pattern reaches only files of this test.
        std::system("rm -rf ./*");
        write_file("LAP.HLA", "hotlap bytes");
        write_file("victim", "precious");
        write_file("CAR.CSA", example_setup_bytes());
        const std::string what = r.what;
        if (what == "symbolic link to another file") {
            ASSERT_EQ(symlink("victim", "LAP.HTA"), 0);
        } else if (what == "dangling symbolic link") {
            // The target does not exist. An open that creates files would follow the link and make
            // it, which the last check of the loop looks for.
            ASSERT_EQ(symlink("nowhere", "LAP.HTA"), 0);
        } else if (what == "folder") {
            mkdir("LAP.HTA", 0755);
        } else if (what == "pipe") {
            test_files::make_fifo("LAP.HTA", 0644);
        } else if (what == "setup file named like the sheet") {
            write_file("LAP.HTA", example_setup_bytes());
        } else if (what == "hard link to the setup file") {
            // The two names differ here, so comparing paths is not enough; only the identity of
            // the files shows that writing the sheet would destroy the setup.
            ASSERT_EQ(test_files::hard_link("CAR.CSA", "LAP.HTA"), 0);
        } else if (what == "second name of another file") {
            ASSERT_EQ(test_files::hard_link("victim", "LAP.HTA"), 0);
        } else {
            // Reached by the two rows with an ordinary old Pitcard, and by any text that matches
            // no branch above. For the row with another user the file stays this user's own, and
            // the writer runs as somebody else.
            write_file("LAP.HTA", "old Pitcard");
            test_files::set_mode("LAP.HTA", what == "read-only Pitcard" ? 0444 : 0644);
        }
        form.hotlap_file = "LAP.HLA";
        form.setup_file = r.setup;
        // Taken after planting, so that a temporary file left behind or a name removed by the
        // writer shows as a difference.
        const auto names_before = test_files::folder_names(".");
        const std::string sheet_before = snapshot("LAP.HTA");

        sheet_outcome s;
        // The lambda answers through its return value, which is checked as child.status: 1 means a
        // wrong outcome or path, 2 a refusal for another reason, 0 the expected one.
        const auto child = test_child::run(
            [&] {
                s = make_sheet(form);
                if (s.written || s.result.ok || s.result.path != "LAP.HTA") return 1;
                return s.result.reason == r.reason ? 0 : 2;
            },
            {.another_user = r.another_user});
        if (child.skipped) {
            std::printf("skipped: %s\n", child.why_skipped.c_str());
            // Only this row is given up; GTEST_SKIP would leave the whole test and the rows after
            // it.
            continue;
        }
        EXPECT_EQ(child.status, 0) << "not refused with the reason " << r.reason;
        // The row with another user is left out because in this process the Pitcard is the user's
        // own, so that refusal would not come.
        if (!r.another_user) {
            s = make_sheet(form);  // once more here, to see the whole outcome
            EXPECT_FALSE(s.written);
            EXPECT_EQ(s.result.reason, r.reason);
            EXPECT_EQ(s.sheet_path, "LAP.HTA");
        }
        EXPECT_EQ(test_files::folder_names("."), names_before) << "a file was left or removed";
        EXPECT_EQ(snapshot("LAP.HTA"), sheet_before);
        EXPECT_EQ(read_file("victim"), "precious");
        EXPECT_EQ(read_file("CAR.CSA"), example_setup_bytes());
        EXPECT_EQ(read_file("LAP.HLA"), "hotlap bytes");
        EXPECT_FALSE(exists("nowhere")) << "written through the link";
    }
}

// A missing setup file does not stop the sheet: it is written with the old file's permissions,
// while the outcome reports the setup's failure separately from the sheet's success.
TEST_F(WriteSheet, ReplacedWholeKeepingItsPermissionsAndReported) {
    write_file("LAP.HTA", std::string(20000, 'x'));
    // Differs from the 0644 that a new file gets under the common umask 022, so the mode seen
    // later must have been carried over from the old sheet.
    test_files::set_mode("LAP.HTA", 0640);
    lap("LAP.HLA");
    form.setup_file = "MISSING.CSA";
    const sheet_outcome s = make_sheet(form);
    EXPECT_TRUE(s.written);
    EXPECT_TRUE(s.result.ok);
    EXPECT_EQ(s.result.path, "LAP.HTA");
    EXPECT_EQ(s.result.reason, "");
    platform::file_id on_disk;
    ASSERT_EQ(platform::identity_of("LAP.HTA", on_disk), 0);
    // The reported identity has to be that of the file now standing at the name, not of the one it
    // replaced.
    EXPECT_EQ(s.id, on_disk);
    struct stat st;
    ASSERT_EQ(stat("LAP.HTA", &st), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions with the set-id and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(first_line(read_file("LAP.HTA")), "Grand Prix 2 - Pitcard for LAP.HLA");
    // The setup file's fate travels with the outcome.
    EXPECT_FALSE(s.setup.ok);
    EXPECT_EQ(s.setup.path, "MISSING.CSA");
    EXPECT_EQ(s.setup.reason, "No such file or directory");
    EXPECT_EQ(test_files::folder_names("."), (std::vector<std::string>{"LAP.HLA", "LAP.HTA"}));

    // The sheet's path is still derived and reported when the hotlap is missing, but the reason
    // names the hotlap, not the sheet.
    form.hotlap_file = "NOFOLDER/LAP.HLA";
    const sheet_outcome none = make_sheet(form);
    EXPECT_FALSE(none.result.ok);
    EXPECT_EQ(none.result.path, "NOFOLDER/LAP.HTA");
    EXPECT_EQ(none.result.reason, "hotlap NOFOLDER/LAP.HLA: No such file or directory");
}

TEST_F(WriteSheet, FileSizeLimitKeepsTheOldPitcardAndLeavesNoTemporaryFile) {
    // The sheet is some 700 bytes; the limit lets its first 100 through.
    const std::string old_sheet(20000, 'o');
    // Written before the child runs, as its 20000 bytes are themselves far above the limit set
    // there.
    write_file("LAP.HTA", old_sheet);
    lap("LAP.HLA");
    const auto child = test_child::run(
        [&] {
            const sheet_outcome s = make_sheet(form);
            if (s.written || s.result.ok) return 1;
            // The system's text for EFBIG. Crossing the limit also raises SIGXFSZ, which ends a
            // process by default, so a status of 0 needs the write to come back with the error
            // instead.
            return s.result.reason == "File too large" ? 0 : 2;
        },
        {.file_size_limit = 100});
    if (child.skipped) GTEST_SKIP() << child.why_skipped;
    EXPECT_EQ(child.status, 0);
    // Writing straight over the old sheet would have left at most 100 bytes of a new one here.
    EXPECT_EQ(read_file("LAP.HTA"), old_sheet);
    EXPECT_EQ(test_files::folder_names("."), (std::vector<std::string>{"LAP.HLA", "LAP.HTA"}));
}
