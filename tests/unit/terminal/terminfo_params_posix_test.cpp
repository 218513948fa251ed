// The terminfo expansion against the screen library's own (tiparm), for
// every terminal in the terminfo database of this machine: each distinct
// parameterised string the program sends, over rows, columns and colours
// at and around their edges.
#include <curses.h>
#include <dirent.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "terminal/terminfo_params.h"

namespace {

// The names of the terminals in the database folders the library searches.
std::set<std::string> terminal_names() {
    std::vector<std::string> folders = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    if (const char* own = std::getenv("TERMINFO")) folders.push_back(own);
    std::set<std::string> names;
    for (const std::string& folder : folders) {
        DIR* top = opendir(folder.c_str());
        if (!top) continue;
        while (dirent* letter = readdir(top)) {
            if (letter->d_name[0] == '.') continue;
            DIR* sub = opendir((folder + "/" + letter->d_name).c_str());
            if (!sub) continue;
            while (dirent* entry = readdir(sub))
                if (entry->d_name[0] != '.') names.insert(entry->d_name);
            closedir(sub);
        }
        closedir(top);
    }
    return names;
}

// The parameterised strings the program expands, with how many numbers
// each takes.
const struct {
    const char* name;
    int params;
} program_strings[] = {
    {"cup", 2}, {"csr", 2}, {"smglr", 2}, {"setaf", 1}, {"setab", 1}, {"Ss", 1}, {"indn", 1}, {"rin", 1}, {"ech", 1},
};

}  // namespace

TEST(TerminfoParams, EveryTerminalsStringsExpandAsTheLibraryExpandsThem) {
    const int null_fd = open("/dev/null", O_WRONLY);
    ASSERT_GE(null_fd, 0);
    const std::vector<int> values = {0, 1, 2, 7, 8, 9, 15, 16, 23, 24, 79, 99, 100, 255};
    std::set<std::pair<std::string, int>> seen;
    int terminals = 0, compared = 0;
    for (const std::string& name : terminal_names()) {
        int error = 0;
        const bool usable = setupterm(name.c_str(), null_fd, &error) == OK;
        // A description the library turns down may still be loaded.
        if (!usable && cur_term) del_curterm(cur_term);
        if (!usable) continue;
        ++terminals;
        for (const auto& s : program_strings) {
            char* raw = tigetstr(s.name);
            if (raw == nullptr || raw == reinterpret_cast<char*>(-1)) continue;
            if (!seen.insert({raw, s.params}).second) continue;
            for (const int a : values) {
                for (const int b : values) {
                    if (s.params == 1 && b != 0) continue;
                    const char* want = s.params == 1 ? tiparm(raw, a) : tiparm(raw, a, b);
                    std::string got;
                    append_params(got, raw, a, b);
                    ++compared;
                    ASSERT_EQ(got, want ? want : "") << name << " " << s.name << " (" << a << ", " << b << ")";
                }
            }
        }
        del_curterm(cur_term);
    }
    close(null_fd);
    RecordProperty("terminals", terminals);
    if (terminals == 0) GTEST_SKIP() << "no terminfo database here";
    EXPECT_GT(compared, 0);
}
