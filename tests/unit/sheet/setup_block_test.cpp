/*
 * Checks the text that a car setup's bytes turn into, down to column positions and line ends. The
 * cases start from the fixture's example setup or from 84 zero bytes, change chosen offsets and
 * hand the bytes to block_for; block_for_path takes a file's path instead, for setups that cannot
 * be read and for the check that reading leaves the file alone. The text is compared whole, or cut
 * by crlf_lines into 22 lines that are picked by index. The result is 0 for a block and -1 for the
 * notice line, and a test that looks at it presets another value.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "record/form_record.h"
#include "setup_block_fixture.h"
#include "sheet/setup_block.h"
#include "support/test_files.h"

namespace {

using setup_block_test::example_block;
using setup_block_test::example_setup;
using setup_block_test::set_group;
using setup_block_test::set_word;
using setup_block_test::SetupBlock;
using test_files::read_file;
using test_files::write_file;

// Cuts only at a full CR LF pair, so a lone line feed stays inside its line and fails the
// comparison there. "a\r\n\r\n" gives "a" and "", which is how the block's closing empty line gets
// an index of its own.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // Text after the last line end is marked, so that a block whose last CR LF is lost cannot
    // equal the expected line.
    if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}

}  // namespace

TEST_F(SetupBlock, DocumentedExampleByteForByte) {
    // Starts at 1 so that the 0 below must come from the call.
    int result = 1;
    EXPECT_EQ(block_for(example_setup(), &result), example_block);
    EXPECT_EQ(result, 0);
}

// Fills the offsets that no printed value comes from: 0 to 31, 40, 42 to 47 and 80 to 83. Byte 41
// lies between two of these ranges but is the brake bias, so it keeps its example value.
TEST_F(SetupBlock, UninterpretedBytesAndBytesPast84HaveNoInfluence) {
    std::vector<uint8_t> b = example_setup();
    for (size_t i = 0; i < 32; ++i) b[i] = uint8_t(0xA5 + i);
    b[40] = 0xFF;
    for (size_t i = 42; i < 48; ++i) b[i] = 0xEE;
    for (size_t i = 80; i < 84; ++i) b[i] = 0x7F;
    b.insert(b.end(), 4000, 0xCC);  // a longer file: only its first 84 bytes count
    EXPECT_EQ(block_for(b), example_block);
}

TEST_F(SetupBlock, EveryWheelValueFromItsOwnByte) {
    // Distinct bytes show each value's offset and side; the example's equal
    // left and right values would hide a swap.
    std::vector<uint8_t> b(84, 0);
    // From here on a printed number tells its offset: the rear packers 48 and 49 come from bytes
    // 48 and 49. Brake bias is 50 plus an eighth per step, so byte 41 gives 50 + 5.125 = 55.125.
    for (size_t i = 32; i < 76; ++i) b[i] = uint8_t(i);
    set_word(b, 76, 3);  // rear bar first in the file
    set_word(b, 78, 7);
    const std::vector<std::string> lines = crlf_lines(block_for(b));
    // Must stop the test on failure, as the lines below are read by fixed index.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], "Wings:  32F/33R  Gears:  34,35,36,37,38,39  Brake Bias: 55.125 %F");
    // The number between the two packers is the front bar: index 7 from offset 78 is shown as
    // 5500.
    EXPECT_EQ(lines[3], "Packers (mm)                50             5500              51");
    EXPECT_EQ(lines[4], "Damper Fast Bump            54          |---^---|            55");
    EXPECT_EQ(lines[5], "Fast Rebound                58        --|--/ \\--|--          59");
    EXPECT_EQ(lines[6], "Slow Bump                   62       |  |\\ | | /|  |         63");
    EXPECT_EQ(lines[7], "Slow Rebound                66       |  |/ | | \\|  |         67");
    // Spring rates are shown times ten: bytes 70 and 71 give 700 and 710.
    EXPECT_EQ(lines[8], "Spring Rate (lb/in)        700        --  |   |  --         710");
    // Ride heights are stored in half millimetres: 74 gives 37.0 and 75 gives 37.5.
    EXPECT_EQ(lines[9], "Ride Height (mm)          37.0            |   |            37.5");
    EXPECT_EQ(lines[13], "Packers (mm)                48        |  |\\___/|  |          49");
    EXPECT_EQ(lines[14], "Damper Fast Bump            52        \\  \\ | | /  /          53");
    EXPECT_EQ(lines[15], "Fast Rebound                56         \\  | | |  /           57");
    EXPECT_EQ(lines[16], "Slow Bump                   60      --- |   |   | ---        61");
    EXPECT_EQ(lines[17], "Slow Rebound                64     |   ||-------||   |       65");
    EXPECT_EQ(lines[18], "Spring Rate (lb/in)        680     |   || ----- ||   |      690");
    EXPECT_EQ(lines[19], "Ride Height (mm)          36.0      --- |-------| ---      36.5");
    // The rear bar has a line to itself: index 3 from offset 76 is shown as 150.
    EXPECT_EQ(lines[20], "                                           150               ");
    EXPECT_EQ(lines[21], "");
}

// Each row changes a fresh example setup and checks one line of the block. The limits covered are
// zero, the largest byte, numbers wider or narrower than usual, and both ends of the bar tables,
// whose last valid index is 10.
TEST_F(SetupBlock, ValueEdges) {
    struct edge {
        const char* what;
        // A plain function pointer, so a row's lambda may not capture anything.
        void (*change)(std::vector<uint8_t>&);
        // Index into the lines of the block: 0 wings, gears and brake bias, 3 front packers and
        // bar, 9 front ride height, 18 rear spring rate, 19 rear ride height, 20 rear bar.
        size_t line;
        const char* expected;
    };
    const edge edges[] = {
        {"84 zero bytes", [](std::vector<uint8_t>& b) { b.assign(84, 0); }, 0,
         "Wings:  00F/00R  Gears:  00,00,00,00,00,00  Brake Bias: 50.000 %F"},
        {"zero packers and bar", [](std::vector<uint8_t>& b) { b.assign(84, 0); }, 3,
         "Packers (mm)                 0                0               0"},
        {"zero ride heights", [](std::vector<uint8_t>& b) { b.assign(84, 0); }, 19,
         "Ride Height (mm)          0.0      --- |-------| ---      0.0"},
        {"zero rear bar", [](std::vector<uint8_t>& b) { b.assign(84, 0); }, 20,
         "                                             0               "},
        {"brake bias 255", [](std::vector<uint8_t>& b) { b[41] = 255; }, 0,
         "Wings:  14F/12R  Gears:  22,28,33,38,42,46  Brake Bias: 81.875 %F"},
        {"brake bias 1", [](std::vector<uint8_t>& b) { b[41] = 1; }, 0,
         "Wings:  14F/12R  Gears:  22,28,33,38,42,46  Brake Bias: 50.125 %F"},
        {"three-digit wings and gears",
         [](std::vector<uint8_t>& b) {
             // Two digits are the least width, not the most: gear 5 becomes 05, while 255 and 199
             // are printed whole and lengthen the line.
             b[32] = 100;
             b[33] = 255;
             b[34] = 5;
             b[39] = 199;
         },
         0, "Wings:  100F/255R  Gears:  05,28,33,38,42,199  Brake Bias: 56.500 %F"},
        {"ride heights below 10 mm", [](std::vector<uint8_t>& b) { set_group(b, 72, 0, 1, 19, 3); }, 9,
         "Ride Height (mm)          9.5            |   |            1.5"},
        {"ride heights of 100 mm and more", [](std::vector<uint8_t>& b) { set_group(b, 72, 200, 255, 0, 0); }, 19,
         "Ride Height (mm)          100.0      --- |-------| ---      127.5"},
        {"spring rate 255", [](std::vector<uint8_t>& b) { set_group(b, 68, 255, 1, 0, 0); }, 18,
         "Spring Rate (lb/in)       2550     |   || ----- ||   |       10"},
        {"front bar index 10", [](std::vector<uint8_t>& b) { set_word(b, 78, 10); }, 3,
         "Packers (mm)                 6            12500               6"},
        {"rear bar index 10", [](std::vector<uint8_t>& b) { set_word(b, 76, 10); }, 20,
         "                                          1250               "},
        {"front bar index 0", [](std::vector<uint8_t>& b) { set_word(b, 78, 0); }, 3,
         "Packers (mm)                 6                0               6"},
        {"rear bar index 0", [](std::vector<uint8_t>& b) { set_word(b, 76, 0); }, 20,
         "                                             0               "},
        // A damaged file: an index past the table is shown as unknown.
        {"front bar index 11", [](std::vector<uint8_t>& b) { set_word(b, 78, 11); }, 3,
         "Packers (mm)                 6                ?               6"},
        {"front bar index -1", [](std::vector<uint8_t>& b) { set_word(b, 78, -1); }, 3,
         "Packers (mm)                 6                ?               6"},
        {"rear bar index 32767", [](std::vector<uint8_t>& b) { set_word(b, 76, 32767); }, 20,
         "                                             ?               "},
        {"rear bar index 256 (high byte)", [](std::vector<uint8_t>& b) { set_word(b, 76, 256); }, 20,
         "                                             ?               "},
    };
    for (const edge& e : edges) {
        SCOPED_TRACE(e.what);
        // A new copy for each row, so that no change carries over into the next one.
        std::vector<uint8_t> b = example_setup();
        e.change(b);
        int result = 1;
        const std::vector<std::string> lines = crlf_lines(block_for(b, &result));
        // Holds for the rows with a bar index outside the table too: a "?" in the text does not
        // make the block a failure.
        EXPECT_EQ(result, 0);
        ASSERT_EQ(lines.size(), 22u);
        EXPECT_EQ(lines[e.line], e.expected);
    }
}

// An empty path, a missing file or folder, a folder in the file's place and a file that is too
// short all end in the same single line and -1, with no part of a block before it.
TEST_F(SetupBlock, NoticeLineWhenTheSetupCannotBeRead) {
    // One byte less than the 84 that a setup needs.
    write_file(file("SHORT.CSA"), std::vector<uint8_t>(83, 7));
    write_file(file("EMPTY.CSA"), "");
    std::filesystem::create_directory(file("FOLDER.CSA"));
    const std::string cases[] = {
        "", file("MISSING.CSA"), file("SHORT.CSA"), file("EMPTY.CSA"), file("FOLDER.CSA"), file("NOFOLDER/CAR.CSA")};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        int result = 0;
        EXPECT_EQ(block_for_path(path, &result), "Setup Details not Available\r\n");
        EXPECT_EQ(result, -1);
    }
}

// The bytes show that nothing was changed, and the time of last writing that the same bytes were
// not written back.
TEST_F(SetupBlock, SetupFileIsOnlyRead) {
    const std::vector<uint8_t> bytes = example_setup();
    write_file(file("CAR.CSA"), bytes);
    const auto before = std::filesystem::last_write_time(file("CAR.CSA"));
    block_for_path(file("CAR.CSA"));
    const auto after = std::filesystem::last_write_time(file("CAR.CSA"));
    EXPECT_EQ(read_file(file("CAR.CSA")), std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(after == before);
}

TEST_F(SetupBlock, NumbersKeepTheFullStopUnderADecimalCommaLocale) {
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A setlocale call that fails leaves the locale as it was, so nothing has to be restored
    // before the skip.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    char probe[16];
    // The probe shows that the locale really prints 1,5; without it the test could pass under a
    // locale that uses a full stop anyway.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    std::string block = block_for(example_setup());
    // The locale belongs to the whole process. It is put back before the assertions, since a
    // failed ASSERT leaves the test at once and later tests would run under the German locale.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_STREQ(probe, "1,5") << "the locale does not use a decimal comma";
    EXPECT_EQ(block, example_block);
}
