/*
 * Checks how a path is split into drive, folder, name and extension, and which bits report what
 * was found. A table of paths goes through fnsplit, whose buffers have the classic fixed sizes;
 * later tests also give fnsplit_n buffers with sizes of their own. Throughout, the bits describe
 * the whole path, even where a part is cut to fit or its buffer is null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dos/path_split.h"

namespace {

// A path and what the split must give for it, with each part as its buffer holds it after any cut.
// The bits are compared as a whole, so an extra one fails as surely as a missing one.
struct split_case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
    int bits;
};

constexpr int W = fn_wildcards, E = fn_extension, N = fn_filename, D = fn_directory, V = fn_drive;

// The folder part ends with the last slash or backslash and keeps it; the extension starts at the
// last dot after that and keeps the dot. So "A.B.HLA" gives "A.B" and ".HLA", while the dot in
// "dir.d/file" starts no extension.
const split_case classic_cases[] = {
    {"C:\\GP2\\GP2MON.HLA", "C:", "\\GP2\\", "GP2MON", ".HLA", V | D | N | E},
    {"c:/gp2/lap1.hla", "c:", "/gp2/", "lap1", ".hla", V | D | N | E},
    {"LAPFILE", "", "", "LAPFILE", "", N},
    {"ABCDEFGHIJ.HLA", "", "", "ABCDEFGH", ".HLA", N | E},
    {"   LAP.HLA", "", "", "LAP", ".HLA", N | E},
    {"C:LAP.HLA", "C:", "", "LAP", ".HLA", V | N | E},
    {"C:", "C:", "", "", "", V},
    {"*.HL?", "", "", "*", ".HL?", W | N | E},
    {"GP2\\*", "", "GP2\\", "*", "", W | D | N},
    {"DIR?\\LAP.HLA", "", "DIR?\\", "LAP", ".HLA", D | N | E},  // a wildcard in a folder is no pattern
    {"LAP.HLAXYZ", "", "", "LAP", ".HLA", N | E},
    {"A.B.HLA", "", "", "A.B", ".HLA", N | E},
    {"dir.d/file", "", "dir.d/", "file", "", D | N},
    {"a/b\\c.d", "", "a/b\\", "c", ".d", D | N | E},
    {"GP2\\", "", "GP2\\", "", "", D},
    {".hidden", "", "", "", ".hid", E},
    {"LAP.", "", "", "LAP", ".", N | E},
    {"ABCDEFGHIJKL*.HLA", "", "", "ABCDEFGH", ".HLA", W | N | E},  // the star lies past the cut
    {"LAP.H*", "", "", "LAP", ".H*", W | N | E},
    {"1:LAP", "", "", "1:LAP", "", N},  // no drive without a letter
    {"x/C:LAP", "", "x/", "C:LAP", "", D | N},
    {"", "", "", "", "", 0},
    {"    ", "", "", "", "", 0},
};

class ClassicSplit : public ::testing::TestWithParam<split_case> {};

}  // namespace

TEST_P(ClassicSplit, PartsAndBits) {
    const split_case& c = GetParam();
    char drive[fn_max_drive], dir[fn_max_dir], name[fn_max_file], ext[fn_max_ext];
    EXPECT_EQ(fnsplit(c.path, drive, dir, name, ext), c.bits);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(ext, c.ext);
    // Skipped parts change nothing in the bits.
    EXPECT_EQ(fnsplit(c.path, nullptr, nullptr, nullptr, nullptr), c.bits);
}

// Each row becomes a test of its own, so one failing row does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Table, ClassicSplit, ::testing::ValuesIn(classic_cases));

TEST(PathSplit, NullPathIsEmpty) {
    // Filled beforehand to show that a null path writes an empty name and does not just leave the
    // buffer alone.
    char name[fn_max_file] = "junk";
    EXPECT_EQ(fnsplit(nullptr, nullptr, nullptr, name, nullptr), 0);
    EXPECT_STREQ(name, "");
}

TEST(PathSplit, LongPartsAreCutToTheClassicSizes) {
    // 102 characters with both slashes; the start is kept, one byte short of the buffer's size to
    // leave room for the ending zero.
    const std::string long_dir = "/" + std::string(100, 'd') + "/";
    char dir[fn_max_dir];
    EXPECT_EQ(fnsplit((long_dir + "LAP.HLA").c_str(), nullptr, dir, nullptr, nullptr), D | N | E);
    EXPECT_EQ(std::string(dir), long_dir.substr(0, fn_max_dir - 1));
}

TEST(PathSplit, LongNamesIntoLineEditorBuffers) {
    // A name far past 8.3: the wildcard bit and the parts come from the
    // whole name, and each part keeps what its buffer holds.
    const std::string base = std::string(90, 'n') + "?";
    // The name has 91 characters and fits whole in 128 bytes, as does the extension, which fnsplit
    // would cut to four characters.
    const std::string path = "sub/" + base + ".extension";
    char dir[128], name[128], ext[128];
    EXPECT_EQ(fnsplit_n(path.c_str(), nullptr, 0, dir, sizeof dir, name, sizeof name, ext, sizeof ext), W | D | N | E);
    EXPECT_STREQ(dir, "sub/");
    EXPECT_EQ(std::string(name), base);
    EXPECT_STREQ(ext, ".extension");

    // The star is character 301, far past the 127 that the buffer keeps, yet the wildcard bit must
    // still be set.
    const std::string huge = std::string(300, 'h') + "*.x";
    EXPECT_EQ(fnsplit_n(huge.c_str(), nullptr, 0, nullptr, 0, name, sizeof name, ext, sizeof ext), W | N | E);
    EXPECT_EQ(std::string(name), std::string(127, 'h'));
    EXPECT_STREQ(ext, ".x");
}

TEST(PathSplit, BuffersOfEverySizeAreNeverOverrun) {
    // Exactly sized heap buffers: the address sanitizer sees any write past
    // them; a size of 0 means the buffer is not touched at all.
    const std::string path = "C:" + std::string(200, '/') + std::string(200, 'n') + "." + std::string(200, 'e');
    // Size 1 has room for the ending zero alone, and 3 is the first that holds "C:" with its zero.
    for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(9), size_t(128)}) {
        SCOPED_TRACE(size);
        std::unique_ptr<char[]> drive(new char[size + 1]), dir(new char[size + 1]), name(new char[size + 1]),
            ext(new char[size + 1]);
        // No buffer holds a zero beforehand, so a length of at most size - 1 below means that the
        // split ended the text itself. The extra last byte must stay 'X'.
        for (char* p : {drive.get(), dir.get(), name.get(), ext.get()}) std::memset(p, 'X', size + 1);
        EXPECT_EQ(fnsplit_n(path.c_str(), drive.get(), size, dir.get(), size, name.get(), size, ext.get(), size),
                  V | D | N | E);
        for (char* p : {drive.get(), dir.get(), name.get(), ext.get()}) {
            EXPECT_EQ(p[size], 'X');  // the byte past the given size
            if (size > 0) {
                EXPECT_LE(std::strlen(p), size - 1);
            }
        }
        if (size >= 3) {
            EXPECT_STREQ(drive.get(), "C:");
        }
        // Two bytes hold the dot and the ending zero, so a cut extension still starts with its
        // dot.
        if (size >= 2) {
            EXPECT_EQ(ext.get()[0], '.');
        }
    }
}
