// The selector's list on the screen, run on a loaded list without the box:
// the lines show names in code page 437, typed characters of any script
// find a name, and Enter hands back the name as the system spells it.
#include "widgets/file_list_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "file_selector_fixture.h"
#include "support/headless_backend.h"

namespace {

using file_selector_test::line_text;
using file_selector_test::scratch_folder;
using file_selector_test::shots;

// In name order: the Polish, the Cyrillic and the CJK name.
const std::vector<std::string> names = {
    "GP2 \xc5\x81\xc3\xb3\x64\xc5\xba.HLA",  // GP2 Łódź.HLA
    "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd.HLA",  // Иван.HLA
    "\xe6\xbc\xa2\xe5\xad\x97.HLA",          // 漢字.HLA
};

}  // namespace

TEST(FileListView, LinesShowCodePage437AndEnterGivesTheExactName) {
    scratch_folder d;
    for (const std::string& n : names) d.file(n);
    file_list list = load_file_list(d.pattern().c_str());
    ASSERT_EQ(list.count(), 3);
    const struct {
        const char* what;
        std::vector<int> keys;  // then Enter
        size_t picked;
    } cases[] = {
        {"the first", {}, 0},
        {"down twice", {key_down, key_down}, 2},
        {"a Cyrillic letter typed", {unicode_key(0x418)}, 1},
        {"a CJK character typed", {unicode_key(0x6F22)}, 2},
        {"a character no name begins with", {unicode_key(0x41A)}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless_console con;
        shots s(con);
        for (int k : c.keys) con.keys().push(k);
        con.keys().push(key_enter);
        std::string picked;
        EXPECT_EQ(browse_file_list(list, picked, [] { return int64_t(0); }), 1);
        EXPECT_EQ(picked, names[c.picked]);
        ASSERT_FALSE(s.at.empty());
        EXPECT_EQ(line_text(s.at[0], 11), " GP2 ?\xa2"
                                          "d?.HLA   ");
        EXPECT_EQ(line_text(s.at[0], 12), " ????.HLA       ");
        EXPECT_EQ(line_text(s.at[0], 13), " ??.HLA         ");
        // The highlight on the name picked.
        EXPECT_EQ(file_selector_test::cell_of(s.at.back(), 33, 11 + int(c.picked)).attr, 7);
    }
}
