// The file selector on POSIX systems: short of memory part way through a
// folder (an address-space limit in a child process).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/keys.h"
#include "support/headless_backend.h"
#include "support/process_view.h"
#include "support/test_files.h"
#include "widgets/file_selector.h"

namespace {

struct scratch_folder : test_files::scratch_folder {
    std::string pattern() const { return at("*.HL?"); }
};

}  // namespace

TEST(FileSelector, OutOfMemoryPartWayKeepsWhatWasLoaded) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit means nothing under AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "an address-space limit means nothing under AddressSanitizer";
#endif
#endif
    if (look_at_process(0).size_pages <= 0) GTEST_SKIP() << "the process's size is not known here";
    scratch_folder d;
    constexpr int total = 8000;
    for (int i = 0; i < total; ++i) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%05d", i);
        d.file(prefix + std::string(240, 'x') + ".HLA");
    }
    std::string pattern = d.pattern();
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        headless_console con;
        con.keys().push(key_enter);
        // A little room above what the process holds now: enough to open the
        // folder, far from enough for 2 MB of names.
        const long pages = look_at_process(0).size_pages;
        if (pages <= 0) _exit(10);
        rlimit lim{};
        getrlimit(RLIMIT_AS, &lim);
        lim.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 512 * 1024;
        if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(11);
        file_list list = load_file_list(pattern.c_str());
        int32_t n = list.count();
        if (n <= 0) _exit(12);
        if (n >= total) _exit(13);  // the limit never bit
        for (int32_t i = 1; i < n; ++i)
            if (compare_names(list[i - 1], list[i]) > 0) _exit(14);
        free_file_list(list);
        if (list.count() != -1 || list.holds_storage()) _exit(15);
        // Still short of memory the selector offers what it could load, or
        // says "No Files." and leaves the destination alone; given memory
        // again it offers a name.
        char dest[300] = "";
        bool no_files = false;
        con.keys().on_wait = [&](const screen_model&) { no_files = screen_text(33, 11, 9) == "No Files."; };
        const int short_of_memory = select_file("Hotlap Files", pattern.c_str(), dest, sizeof dest);
        if (short_of_memory == 1 ? !dest[0] : (!no_files || dest[0])) _exit(16);
        lim.rlim_cur = lim.rlim_max;
        if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(17);
        con.keys().push(key_enter);
        if (select_file("Hotlap Files", pattern.c_str(), dest, sizeof dest) != 1 || !dest[0]) _exit(18);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child died by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
