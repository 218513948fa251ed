/*
 * Checks how set_extension edits a path in the caller's own buffer, first over a table of paths,
 * then with buffers that are too small or lack a terminator.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "record/file_names.h"

TEST(SetExtension, ForcesTheExtensionAndNormalisesSeparators) {
    const struct {
        const char* path;
        // Null accepts whatever extension is there; otherwise letter case counts, so "hla" refuses
        // NAME.HLA.
        const char* required;
        const char* new_ext;
        // A refusal can still alter the path: NAME with "HLA" required ends as "NAME.".
        const char* result;  // path afterwards
        bool returns_path;
    } cases[] = {
        {"a/b/name.txt", nullptr, ".CFG", "a/b/name.CFG", true},
        {"a\\b\\name.txt", nullptr, ".CFG", "a/b/name.CFG", true},
        {"NAME", nullptr, ".CFG", "NAME.CFG", true},
        {"D:\\TOOLS.V1\\SHEET", nullptr, ".CFG", "D:/TOOLS.V1/SHEET.CFG", true},
        {"NAME.HTML", nullptr, ".ZIP", "NAME.ZIP", true},
        {"NAME.TXT", nullptr, "..CFG", "NAME.CFG", true},
        {"NAME.TXT", nullptr, "Z", "NAME.Z", true},
        {"NAME.", nullptr, "CFG", "NAME.CFG", true},
        {"NAME.HLA", "HLB", ".CFG", "NAME.HLA", false},
        {"NAME.HLA", "hla", ".CFG", "NAME.HLA", false},
        {"NAME.HLA", "HLA", ".HTA", "NAME.HTA", true},
        {"NAME", "HLA", ".CFG", "NAME.", false},
    };
    for (const auto& c : cases) {
        char buf[64];
        // The edit happens in place, so each case needs a writable copy.
        std::strcpy(buf, c.path);
        char* r = set_extension(buf, sizeof buf, c.required, c.new_ext);
        EXPECT_STREQ(buf, c.result) << c.path;
        EXPECT_EQ(r == buf, c.returns_path) << c.path;
    }
}

TEST(SetExtension, NeverWritesPastTheBuffer) {
    char buf[8] = "ABCDEFG";  // full: no room for a dot
    EXPECT_EQ(set_extension(buf, sizeof buf, nullptr, ".ZIP"), nullptr);
    EXPECT_STREQ(buf, "ABCDEFG");
    char buf2[10] = "ABCDEF";  // room for the dot and two letters only
    // Six letters, the dot, ZIP and the terminator need 11 bytes; the buffer has 10.
    EXPECT_EQ(set_extension(buf2, sizeof buf2, nullptr, ".ZIP"), nullptr);
    EXPECT_EQ(buf2[9], 0);
    // With no zero byte inside, the search for the end must stop at the size passed.
    char unterminated[4] = {'A', 'B', 'C', 'D'};
    EXPECT_EQ(set_extension(unterminated, sizeof unterminated, nullptr, ".ZIP"), nullptr);
}
