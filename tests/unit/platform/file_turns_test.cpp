// The platform's services for runs that update one file: the turn they
// take, the rename that takes only a free name, reads and writes
// at an offset, and the replacement file named for this run. The same
// cases on every system.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "platform/turns.h"
#include "support/test_files.h"

namespace {

using test_files::exists;
using test_files::read_file;
using test_files::write_file;

struct FileTurns : ::testing::Test {
    test_files::scratch_folder dir{"pitcard-turns"};
    test_files::current_folder inside{dir.path};
};

}  // namespace

// One turn at a time on a file, whichever of its opens it is taken on; it
// stays when the file is closed and goes with release, or with the object;
// the file's bytes stay readable meanwhile.
TEST_F(FileTurns, OneTurnAtATimeOnAFile) {
    write_file("A.ZIP", "archive");
    write_file("B.ZIP", "another");
    platform::file first, second, other;
    ASSERT_EQ(platform::open_for_reading("A.ZIP", first), 0);
    ASSERT_EQ(platform::open_for_reading("A.ZIP", second), 0);
    ASSERT_EQ(platform::open_for_reading("B.ZIP", other), 0);
    platform::file_turn mine, theirs, elsewhere;
    ASSERT_EQ(mine.try_take(first), 0);
    EXPECT_TRUE(mine.held());
    EXPECT_EQ(theirs.try_take(second), platform::error_locked);
    EXPECT_FALSE(theirs.held());
    EXPECT_EQ(elsewhere.try_take(other), 0);  // another file, another turn
    EXPECT_EQ(platform::error_text(platform::error_locked), "being written by another run");
    std::string bytes;
    EXPECT_EQ(platform::read_whole(second, bytes), 0);
    EXPECT_EQ(bytes, "archive");
    first.close();
    EXPECT_EQ(theirs.try_take(second), platform::error_locked);  // kept past the close
    mine.release();
    EXPECT_EQ(theirs.try_take(second), 0);
    {
        platform::file third;
        ASSERT_EQ(platform::open_for_reading("A.ZIP", third), 0);
        platform::file_turn again;
        EXPECT_EQ(again.try_take(third), platform::error_locked);
    }
    theirs.release();
    platform::file fourth;
    ASSERT_EQ(platform::open_for_reading("A.ZIP", fourth), 0);
    platform::file_turn last;
    EXPECT_EQ(last.try_take(fourth), 0);
}

// A rename to a free name only: a name that is taken keeps its file, and
// the file to be renamed stays where it was.
TEST_F(FileTurns, RenameToAFreeNameLeavesATakenOneAlone) {
    write_file("NEW", "new");
    write_file("TAKEN", "taken");
    EXPECT_EQ(platform::rename_to_free_name("NEW", "TAKEN"), EEXIST);
    EXPECT_EQ(read_file("TAKEN"), "taken");
    EXPECT_EQ(read_file("NEW"), "new");
    EXPECT_EQ(platform::rename_to_free_name("NEW", "FREE"), 0);
    EXPECT_EQ(read_file("FREE"), "new");
    EXPECT_FALSE(exists("NEW"));
}

// The replacement file: a name of the replace's pattern for this run, a
// new one each time, open for writing and reading at any offset, and
// removed by the sweep of ended runs' files only when its run has ended
// (this run's own, which has no replace under way, count as ended once
// they were not written lately: another machine's run may have the same
// number).
TEST_F(FileTurns, ReplacementFilesAreNamedForThisRunAndWrittenAtOffsets) {
    platform::file a, b;
    std::string name_a, name_b;
    ASSERT_EQ(platform::create_replacement("LAP.ZIP", 0666, a, name_a), 0);
    ASSERT_EQ(platform::create_replacement("LAP.ZIP", 0666, b, name_b), 0);
    const std::string prefix = "LAP.ZIP.new-";
    ASSERT_EQ(name_a.compare(0, prefix.size(), prefix), 0) << name_a;
    EXPECT_EQ(name_a.substr(name_a.size() - 2), "-0");
    EXPECT_EQ(name_b, name_a.substr(0, name_a.size() - 1) + "1");

    ASSERT_EQ(platform::write_at(a, 4, "tail", 4), 0);
    ASSERT_EQ(platform::write_at(a, 0, "head", 4), 0);
    char got[16] = {};
    size_t n = 0;
    ASSERT_EQ(platform::read_at(a, 2, got, sizeof got, n), 0);
    EXPECT_EQ(std::string(got, n), "adtail");  // fewer at the end
    ASSERT_EQ(platform::read_at(a, 100, got, sizeof got, n), 0);
    EXPECT_EQ(n, 0u);
    a.close();
    b.close();
    EXPECT_EQ(read_file(name_a), "headtail");
    for (const std::string& name : {name_a, name_b})
        std::filesystem::last_write_time(name, std::filesystem::last_write_time(name) - std::chrono::minutes(2));
    EXPECT_EQ(platform::remove_stale_replacements("LAP.ZIP"), 2);
    EXPECT_FALSE(exists(name_a));
}
