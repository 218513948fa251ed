// The file selector on POSIX systems: names that only a POSIX disk holds,
// and short of memory part way through a folder (an address-space limit in
// a child process).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/keys.h"
#include "file_selector_fixture.h"
#include "support/headless_backend.h"
#include "support/process_view.h"
#include "support/test_files.h"
#include "widgets/file_selector.h"

namespace {

using file_selector_test::cell_of;
using file_selector_test::expect_closed;
using file_selector_test::line_text;
using file_selector_test::paint_background;
using file_selector_test::scratch_folder;
using file_selector_test::shots;
using file_selector_test::whole_screen;

}  // namespace

// Many names alike in their starts, equal but for letter case (which no
// Windows disk holds apart), or the start of one another: the list's own sort gives the order of
// compare_names, names equal but for case in byte order.
TEST(FileSelector, ManyNamesAlikeSortAsCompareNamesOrders) {
    scratch_folder d;
    std::mt19937 rng(2718);
    const char alphabet[] = "aAbB_.1~";
    std::set<std::string> made;
    while (made.size() < 400) {
        std::string name = "GP2";
        for (int k = int(rng() % 7); k > 0; --k) name += alphabet[rng() % (sizeof alphabet - 1)];
        made.insert(name + ".HL" + char('A' + rng() % 3));
    }
    for (const std::string& n : made) d.file(n);
    std::vector<std::string> want(made.begin(), made.end());
    std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
        const int c = compare_names(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    file_list list = load_file_list(d.pattern().c_str());
    ASSERT_EQ(list.count(), int32_t(want.size()));
    for (int32_t i = 0; i < list.count(); ++i) ASSERT_EQ(list[i], want[size_t(i)]) << i;
}

// Files left out for control characters, or for a *, ? or backslash, in
// their names are counted on the key-help bar with the reason while the
// list is open, and the bar is put back after. Every other name is listed.
TEST(FileSelector, FilesThatCannotBeListedAreCountedWithTheReason) {
    // clang-format off
    const struct {
        const char* what;
        std::vector<std::string> names;
        const char* note;  // on row 25 from column 2, or empty for none
        bool no_files;
    } cases[] = {
        {"none", {"LAP.HLA"}, "", false},
        {"one", {"LAP.HLA", "esc\x1b]0;x\a.HLA"}, "Not listed: 1 file with control characters in its name", false},
        {"all of them", {"tab\t.HLA", "del\x7f.HLA"}, "Not listed: 2 files with control characters in their names",
         true},
        {"a pattern's characters", {"LAP.HLA", "ask?.HLA", "star*.HLA", "LAPS\\GP2.HLA"},
         "Not listed: 3 files with * ? or \\ in their names", false},
        {"one of each", {"LAP.HLA", "ask?.HLA", "tab\t.HLA"},
         "Not listed: 2 files with control characters (1) or * ? \\ (1) in their names", false},
        // Not UTF-8, and a control character beside a character without a
        // code page 437 form: only the control character keeps it out.
        {"bytes that are not UTF-8 are listed", {"LAP.HLA", "ctl\x01\xe6\x97\xa5.HLA"},
         "Not listed: 1 file with control characters in its name", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_folder d;
        for (const std::string& n : c.names) d.file(n);
        headless_console con;
        paint_background();
        const std::vector<cell> before = whole_screen();
        shots s(con);
        con.keys().push(key_enter);
        char dest[80] = "";
        EXPECT_EQ(select_file("Hotlap Files", d.pattern().c_str(), dest, sizeof dest), c.no_files ? 0 : 1);
        ASSERT_EQ(s.at.size(), 1u);
        const std::string note = c.note;
        if (note.empty()) {
            for (int col = 1; col <= 80; ++col) EXPECT_EQ(cell_of(s.at[0], col, 25), before[size_t(24 * 80 + col - 1)]);
        } else {
            EXPECT_EQ(cell_of(s.at[0], 1, 25), (cell{' ', 112}));
            for (int col = 2; col <= 80; ++col) {
                const size_t i = size_t(col - 2);
                const cell want = i < note.size() ? cell{uint8_t(note[i]), 116} : cell{' ', 112};
                EXPECT_EQ(cell_of(s.at[0], col, 25), want) << col;
            }
        }
        EXPECT_EQ(line_text(s.at[0], 11).substr(1, c.no_files ? 9 : 7), c.no_files ? "No Files." : "LAP.HLA");
        EXPECT_STREQ(dest, c.no_files ? "" : "LAP.HLA");
        expect_closed(before);
    }
}

namespace {

constexpr int names_in_the_folder = 8000;
constexpr const char* short_of_memory_folder = "PITCARD_SHORT_OF_MEMORY_FOLDER";

// What the child of the test below does under an address-space limit: 0
// when the selector held, otherwise the number of the step that failed.
int load_short_of_memory(const std::string& pattern) {
    headless_console con;
    con.keys().push(key_enter);
    // A little room above what the process holds now: enough to open the
    // folder, far from enough for 2 MB of names.
    const long pages = look_at_process(0).size_pages;
    if (pages <= 0) return 10;
    rlimit lim{};
    getrlimit(RLIMIT_AS, &lim);
    lim.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 512 * 1024;
    if (setrlimit(RLIMIT_AS, &lim) != 0) return 11;
    file_list list = load_file_list(pattern.c_str());
    int32_t n = list.count();
    if (n <= 0) return 12;
    if (n >= names_in_the_folder) return 13;  // the limit never bit
    for (int32_t i = 1; i < n; ++i)
        if (compare_names(list[i - 1], list[i]) > 0) return 14;
    free_file_list(list);
    if (list.count() != -1 || list.holds_storage()) return 15;
    // Still short of memory the selector offers what it could load, or
    // says "No Files." and leaves the destination alone; given memory
    // again it offers a name.
    char dest[300] = "";
    bool no_files = false;
    con.keys().on_wait = [&](const screen_model&) { no_files = screen_text(33, 11, 9) == "No Files."; };
    const int short_of_memory = select_file("Hotlap Files", pattern.c_str(), dest, sizeof dest);
    if (short_of_memory == 1 ? !dest[0] : (!no_files || dest[0])) return 16;
    lim.rlim_cur = lim.rlim_max;
    if (setrlimit(RLIMIT_AS, &lim) != 0) return 17;
    con.keys().push(key_enter);
    if (select_file("Hotlap Files", pattern.c_str(), dest, sizeof dest) != 1 || !dest[0]) return 18;
    return 0;
}

}  // namespace

// The child is this test program started afresh on this test alone: in a
// process that has run other tests first, the heap they freed would serve
// the names below the limit.
TEST(FileSelector, OutOfMemoryPartWayKeepsWhatWasLoaded) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit means nothing under AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "an address-space limit means nothing under AddressSanitizer";
#endif
#endif
    if (const char* pattern = std::getenv(short_of_memory_folder)) {
        fflush(nullptr);
        _exit(load_short_of_memory(pattern));
    }
    if (look_at_process(0).size_pages <= 0) GTEST_SKIP() << "the process's size is not known here";
    if (access("/proc/self/exe", X_OK) != 0) GTEST_SKIP() << "this program cannot start itself afresh here";
    scratch_folder d;
    for (int i = 0; i < names_in_the_folder; ++i) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%05d", i);
        d.file(prefix + std::string(240, 'x') + ".HLA");
    }
    const std::string pattern = d.pattern();
    const std::string filter = "--gtest_filter=FileSelector.OutOfMemoryPartWayKeepsWhatWasLoaded";
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setenv(short_of_memory_folder, pattern.c_str(), 1) != 0) _exit(20);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, 1);
        char* const argv[] = {const_cast<char*>("unit_tests"), const_cast<char*>(filter.c_str()), nullptr};
        execv("/proc/self/exe", argv);
        _exit(21);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child died by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
