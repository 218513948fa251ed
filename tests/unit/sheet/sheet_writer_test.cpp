#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "record/form_record.h"
#include "platform/conventions.h"
#include "sheet/sheet_writer.h"
#include "sheet_writer_fixture.h"
#include "support/test_files.h"

namespace {

using sheet_writer_test::example_setup_bytes;
using sheet_writer_test::first_line;
using sheet_writer_test::WriteSheet;
using test_files::exists;
using test_files::read_file;
using test_files::write_file;

const std::string monaco_sheet = read_file(PITCARD_TEST_DATA "/sheet/monaco_example.txt");
const std::string example_block = read_file(PITCARD_TEST_DATA "/sheet/setup_block_example.txt");

}  // namespace

TEST_F(WriteSheet, MonacoExampleByteForByte) {
    if (platform::paths_have_drives) GTEST_SKIP() << "the example's C: is a real drive here";
    ASSERT_FALSE(monaco_sheet.empty()) << "fixture missing";
    make_dirs("C:/GP2/HOTLAPS");
    monaco();
    const sheet_outcome s = make_sheet(form);
    EXPECT_TRUE(s.written);
    EXPECT_EQ(s.sheet_path, "C:\\GP2\\HOTLAPS\\MONACO.HTD");
    EXPECT_EQ(read_file("C:/GP2/HOTLAPS/MONACO.HTD"), monaco_sheet);
}

TEST_F(WriteSheet, SetupBlockStandsInTheSetupSection) {
    if (platform::paths_have_drives) GTEST_SKIP() << "the example's C: is a real drive here";
    ASSERT_FALSE(example_block.empty()) << "fixture missing";
    make_dirs("C:/GP2/HOTLAPS");
    monaco();
    write_file("CAR.CSD", example_setup_bytes());
    form.setup_file = "CAR.CSD";
    EXPECT_TRUE(make_sheet(form).written);
    // The Monaco sheet with its notice line replaced by the block, which
    // ends in an empty line: two empty lines before the NOTES heading.
    std::string expected = monaco_sheet;
    const std::string notice = "Setup Details not Available\r\n";
    expected.replace(expected.find(notice), notice.size(), example_block);
    EXPECT_EQ(read_file("C:/GP2/HOTLAPS/MONACO.HTD"), expected);
    EXPECT_NE(expected.find("   150               \r\n\r\n\r\n-=-=-=-\r\n NOTES \r\n"), std::string::npos);
}

TEST_F(WriteSheet, SheetPathAndFirstLine) {
    if (platform::paths_have_drives) GTEST_SKIP() << "the example's C: is a real drive here";
    struct row {
        const char* hotlap;
        const char* folder;
        const char* sheet;
        const char* sheet_on_disk;
        const char* first;
    };
    // clang-format off
    const row rows[] = {
        {"C:\\GP2\\GP2MON.HLA", "C:/GP2", "C:\\GP2\\GP2MON.HTA", "C:/GP2/GP2MON.HTA", "Grand Prix 2 - Pitcard for GP2MON.HLA"},
        // A lower-case extension gives a lower-case t.
        {"c:\\gp2\\lap1.hla", "c:/gp2", "c:\\gp2\\lap1.hta", "c:/gp2/lap1.hta", "Grand Prix 2 - Pitcard for LAP1.HLA"},
        {"gp2mon1_25_456.hld", nullptr, "gp2mon1_25_456.htd", "gp2mon1_25_456.htd",
         "Grand Prix 2 - Pitcard for GP2MON1_25_456.HLD"},
        {"LAPFILE", nullptr, "LAPFITE", "LAPFITE", "Grand Prix 2 - Pitcard for LAPFILE"},
        // A base name longer than 8 characters is named whole.
        {"ABCDEFGHIJ.HLA", nullptr, "ABCDEFGHIJ.HTA", "ABCDEFGHIJ.HTA", "Grand Prix 2 - Pitcard for ABCDEFGHIJ.HLA"},
        {"  sub/dir/Mon.hla", "  sub/dir", "  sub/dir/Mon.hta", "  sub/dir/Mon.hta", "Grand Prix 2 - Pitcard for MON.HLA"},
        // Not 8.3: named whole, a four-letter extension with an 8-letter
        // base name too.
        {"ABCDEFGH.HLAX", nullptr, "ABCDEFGH.HLTX", "ABCDEFGH.HLTX", "Grand Prix 2 - Pitcard for ABCDEFGH.HLAX"},
        {"lap.HLAX", nullptr, "lap.HLTX", "lap.HLTX", "Grand Prix 2 - Pitcard for LAP.HLAX"},
        // A name code page 437 cannot show whole: its replacement in the
        // heading, the exact name on disk.
        {"\xc5\x81\xc3\xb3" "d\xc5\xba" "1_18_532.HLA", nullptr, "\xc5\x81\xc3\xb3" "d\xc5\xba" "1_18_532.HTA",
         "\xc5\x81\xc3\xb3" "d\xc5\xba" "1_18_532.HTA", "Grand Prix 2 - Pitcard for ?\xa2" "D?" "1_18_532.HLA"},
        {"AB", nullptr, "TB", "TB", "Grand Prix 2 - Pitcard for AB"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.hotlap);
        if (r.folder) make_dirs(r.folder);
        lap(r.hotlap);
        const sheet_outcome s = make_sheet(form);
        EXPECT_TRUE(s.written);
        EXPECT_EQ(s.sheet_path, r.sheet);
        EXPECT_EQ(first_line(read_file(r.sheet_on_disk)), r.first);
    }
}

// A name that cannot be a lap's gives no Pitcard, with the reason: the
// Pitcard would stand in another folder, or be named after a pattern or a
// file that is not there.
TEST_F(WriteSheet, NamesThatCannotBeALapGiveNoSheet) {
    std::filesystem::create_directories("LAPS/FOLDER.HLA");
    write_file("LAPS/GP2MON.HLA", "hotlap bytes");
    write_file("d/x", "hotlap bytes");
    write_file("ab", "hotlap bytes");
    const std::string short_name = "the hotlap's file name is too short to name a Pitcard beside it";
    const std::string pattern = "the hotlap's name is a pattern, not one file";
    struct refused {
        const char* hotlap;
        const char* path;        // the outcome's
        const char* sheet_path;  // derived, or none for a name that gives none
        std::string reason;
    };
    std::vector<refused> cases = {
        {"", "", "", "no hotlap was named"},
        {"A", "A", "", short_name},
        {"d/x", "d/x", "", short_name},    // would give dTx, beside d
        {"d\\x", "d\\x", "", short_name},  // the DOS separator counts too
        {"LAPS/", "LAPS/", "", short_name},
        {"sel/A*", "sel/A*", "", pattern},  // the selector left with Esc: not sel/T*
        {"LAPS/GP2MON.HL?", "LAPS/GP2MON.HL?", "", pattern},
        // As a settings file of an older run may hold it: never raw into
        // the Pitcard's heading.
        {"LAPS/\x1b]0;x\x07.HLA", "LAPS/\x1b]0;x\x07.HLA", "", "the hotlap's name holds a control character"},
        // The reason names the hotlap as the system shows paths (on Windows
        // with backslashes).
        {"LAPS/GP2BRA.HLA", "LAPS/GP2BRA.HTA", "LAPS/GP2BRA.HTA",
         "hotlap " + platform::shown_path("LAPS/GP2BRA.HLA") + ": No such file or directory"},
        {"NOFOLDER/GP2BRA.HLA", "NOFOLDER/GP2BRA.HTA", "NOFOLDER/GP2BRA.HTA",
         "hotlap " + platform::shown_path("NOFOLDER/GP2BRA.HLA") + ": No such file or directory"},
        {"LAPS/FOLDER.HLA", "LAPS/FOLDER.HTA", "LAPS/FOLDER.HTA",
         "hotlap " + platform::shown_path("LAPS/FOLDER.HLA") + ": not a regular file"},
    };
    // A drive's colon counts as a folder's end where paths have drives;
    // elsewhere it is a character of the name.
    if (platform::paths_have_drives)
        cases.push_back({"d:x", "d:x", "", short_name});
    else
        cases.push_back({"d:x", "dTx", "dTx", "hotlap d:x: No such file or directory"});
    const auto names_before = test_files::folder_names(".");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hotlap);
        form.hotlap_file = c.hotlap;
        const sheet_outcome s = make_sheet(form);
        EXPECT_FALSE(s.written);
        EXPECT_FALSE(s.result.ok);
        EXPECT_EQ(s.result.path, c.path);
        EXPECT_EQ(s.sheet_path, c.sheet_path);
        EXPECT_EQ(s.result.reason, c.reason);
    }
    EXPECT_EQ(test_files::folder_names("."), names_before) << "a file was created";
    EXPECT_EQ(test_files::folder_names("LAPS"), (std::vector<std::string>{"FOLDER.HLA", "GP2MON.HLA"}));
    // Two characters after the folder are enough.
    form.hotlap_file = "ab";
    EXPECT_TRUE(make_sheet(form).written);
    EXPECT_EQ(first_line(read_file("Tb")), "Grand Prix 2 - Pitcard for AB");
}

TEST_F(WriteSheet, SheetThatWouldReplaceTheHotlapOrTheSetup) {
    struct row {
        const char* what;
        const char* hotlap;
        const char* setup;
        const char* link_from;  // an existing file hard-linked at the sheet's name
    };
    const row rows[] = {
        {"hotlap already named with a T", "LAP.HTA", "", nullptr},
        {"setup named like the sheet", "LAP.HLA", "LAP.HTA", nullptr},
        {"sheet name is another name of the hotlap", "LAP.HLA", "", "LAP.HLA"},
        {"sheet name is another name of the setup", "LAP.HLA", "CAR.CSA", "CAR.CSA"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const std::string& name : test_files::folder_names(".")) test_files::remove_tree(name);
        write_file(r.hotlap, "hotlap bytes");
        if (*r.setup) write_file(r.setup, example_setup_bytes());
        if (r.link_from) {
            ASSERT_EQ(test_files::hard_link(r.link_from, "LAP.HTA"), 0);
        }
        const std::string hotlap_before = read_file(r.hotlap);
        const std::string sheet_before = read_file("LAP.HTA");
        form.hotlap_file = r.hotlap;
        form.setup_file = r.setup;
        const sheet_outcome s = make_sheet(form);
        EXPECT_FALSE(s.written);
        EXPECT_EQ(s.sheet_path, "LAP.HTA");
        EXPECT_EQ(read_file(r.hotlap), hotlap_before);
        EXPECT_EQ(read_file("LAP.HTA"), sheet_before);
    }
}

// The documented form of the writer: 0 when the sheet was written, -1 when not.
TEST_F(WriteSheet, DocumentedResultSaysWhetherTheSheetWasWritten) {
    lap("LAP.HLA");
    EXPECT_EQ(write_sheet(form), 0);
    form.hotlap_file = "NOFOLDER/LAP.HLA";
    EXPECT_EQ(write_sheet(form), -1);
}

TEST_F(WriteSheet, SheetThatCannotBeCreated) {
    form.hotlap_file = "NOFOLDER/LAP.HLA";
    EXPECT_EQ(make_sheet(form).sheet_path, "NOFOLDER/LAP.HTA");
    EXPECT_FALSE(make_sheet(form).written);
    EXPECT_FALSE(exists("NOFOLDER"));

    std::filesystem::create_directory("LAP.HTA");  // a folder in the sheet's place
    lap("LAP.HLA");
    EXPECT_EQ(make_sheet(form).sheet_path, "LAP.HTA");
    EXPECT_FALSE(make_sheet(form).written);
}

TEST_F(WriteSheet, ExistingSheetIsReplacedWhole) {
    if (platform::paths_have_drives) GTEST_SKIP() << "the example's C: is a real drive here";
    make_dirs("C:/GP2/HOTLAPS");
    write_file("C:/GP2/HOTLAPS/MONACO.HTD", std::string(20000, 'x'));
    monaco();
    EXPECT_TRUE(make_sheet(form).written);
    EXPECT_EQ(read_file("C:/GP2/HOTLAPS/MONACO.HTD"), monaco_sheet);
}

TEST_F(WriteSheet, FieldsAsStoredAndUnknownOptions) {
    lap("LAP.HLA");
    form.circuit = 17;
    form.performance = -1;
    form.control = 0;
    form.steering_help = 3;
    form.opposite_lock_help = 0;
    form.throttle_help = -32768;
    // Code page 437 bytes go out unchanged; the longest free text whole.
    form.driver = "J\x81rgen \x99zt\xE1";
    form.email = std::string(59, 'e');
    form.url = "";
    form.lap_time = "";
    form.comment = "";
    EXPECT_TRUE(make_sheet(form).written);
    const std::string sheet = read_file("LAP.HTA");
    for (const char* line :
         {"\r\nCircuit: Unknown\r\n", "\r\nPerformance Data: Unknown\r\n\r\n", "\r\nControl: Unknown\r\n",
          "\r\nSteering Help: Unknown\r\n", "\r\nOpposite Lock Help: Unknown\r\n", "\r\nThrottle Help: Unknown\r\n\r\n",
          "\r\nLaptime: \r\n", "\r\nUrl: \r\n\r\n", "\r\nDriver: J\x81rgen \x99zt\xE1\r\n"}) {
        EXPECT_NE(sheet.find(line), std::string::npos) << line;
    }
    EXPECT_NE(sheet.find("\r\nEmail: " + std::string(59, 'e') + "\r\nUrl: "), std::string::npos);
    // An empty comment: one empty line between the heading's and the rule's.
    EXPECT_NE(sheet.find(" NOTES \r\n-=-=-=-\r\n\r\n\r\n\r\n-=-=-="), std::string::npos);
}
