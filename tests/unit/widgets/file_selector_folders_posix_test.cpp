// The file selector and the file lookup of the line editor on folders no
// test of the list itself meets: one with more files than a 16-bit count
// holds, one that cannot be read, and a pattern naming a folder that does
// not exist. (bench_selector checks 100,000 and 1,000,000 files.)
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/conio.h"
#include "widgets/file_selector.h"
#include "support/headless_backend.h"
#include "console/keys.h"
#include "widgets/line_editor.h"
#include "support/test_files.h"
#include "support/test_files_posix.h"

namespace {

namespace fs = std::filesystem;

// Unprivileged children must be able to enter the folder.
struct scratch_folder : test_files::scratch_folder {
    scratch_folder() : test_files::scratch_folder("pitcard-hardening") { test_files::set_mode(path, 0755); }
};

std::vector<cell> whole_screen() { return screen_block(1, 1, screen_cols, screen_rows); }

// Text of a list line: one blank, then the name padded to 15.
std::string list_line(int row) { return screen_text(33, row, 15); }

// Runs body in a child as an unprivileged user (when we are root), so a
// folder's permissions count; the child's exit status is body's result.
int as_unprivileged_user(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

}  // namespace

TEST(FileSelectorFolders, MoreFilesThanASixteenBitCountAreListedInOrderAndReleased) {
    scratch_folder d;
    constexpr int count = 32768 + 3;  // past the 32,767 a DOS count holds
    // Names for one file, made out of order: a name costs the folder less
    // than a file does.
    const std::string first = d.file("L000000.HLA");
    for (int i = count - 1; i > 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "L%06d.HLA", i);
        fs::create_hard_link(first, d.at(name));
    }
    d.file("OTHER.CSA");

    headless_console con;
    std::vector<cell> before = whole_screen();
    int waits = 0;
    std::string first_line, last_line_after_scroll;
    con.keys().on_wait = [&](const screen_model&) {
        ++waits;
        if (waits == 1) first_line = list_line(11);
        if (waits == 14) last_line_after_scroll = list_line(22);
    };
    // Down 13 times: the twelfth reaches row 22, the thirteenth scrolls.
    for (int i = 0; i < 13; ++i) con.keys().push(key_down);
    con.keys().push(key_enter);
    char dest[80] = "";
    ASSERT_EQ(select_file("Hotlap Files", (d.path + "/*.HL?").c_str(), dest, sizeof dest), 1);
    EXPECT_STREQ(dest, "L000013.HLA");
    EXPECT_EQ(first_line, "L000000.HLA    ");
    EXPECT_EQ(last_line_after_scroll, "L000013.HLA    ");
    EXPECT_EQ(whole_screen(), before);

    // The list as a value: all the names, in order; freed, it holds none.
    file_list list = load_file_list((d.path + "/*.HL?").c_str());
    ASSERT_EQ(list.count(), count);
    for (int32_t i = 1; i < count; ++i) ASSERT_LT(compare_names(list[i - 1], list[i]), 0) << i;
    free_file_list(list);
    EXPECT_EQ(list.count(), -1);
    EXPECT_FALSE(list.holds_storage());
}

TEST(FileSelectorFolders, FoldersThatCannotBeSearchedGiveNoFiles) {
    scratch_folder d;
    fs::create_directory(d.path + "/LOCKED");
    for (const char* name : {"LOCKED/LAP1.HLA", "LOCKED/LAP2.HLA"}) d.file(name);
    test_files::set_mode(d.path + "/LOCKED", 0);

    struct search_case {
        const char* what;
        std::string pattern;
    };
    const search_case cases[] = {
        {"unreadable folder", d.path + "/LOCKED/*.HL?"},
        {"missing folder", d.path + "/NOWHERE/*.HL?"},
        {"missing folder under a file", d.path + "/LOCKED/LAP1.HLA/*.HL?"},
        {"missing drive-like folder", "Q:/GP2/*.HL?"},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.what);
        // In a child, so the folder's permissions hold even for root.
        int result = as_unprivileged_user([&] {
            headless_console con;
            std::vector<cell> before = whole_screen();
            bool saw_message = false;
            con.keys().on_wait = [&](const screen_model&) { saw_message = screen_text(33, 11, 9) == "No Files."; };
            con.keys().push('x');
            char dest[80] = "KEEP";
            int picked = select_file("Hotlap Files", c.pattern.c_str(), dest, sizeof dest);
            if (picked != 0) return 1;
            if (!saw_message) return 2;
            if (std::strcmp(dest, "KEEP") != 0) return 3;
            if (whole_screen() != before) return 5;

            // From the hotlap field: the lookup finds nothing, editing
            // goes on, and Esc leaves the text as it was.
            std::string text = c.pattern;
            con.keys().push({key_enter, 'x', key_esc});
            const file_lookup hotlaps{"Hotlap Files", "*.HL?"};
            if (edit_field(25, 4, text, text_kind::file_name, 4095, 50, 112, 31, &hotlaps) != key_esc) return 6;
            if (c.pattern != text) return 7;
            return 0;
        });
        EXPECT_EQ(result, 0);
    }
}
