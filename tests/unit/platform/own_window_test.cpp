// The rules behind the console window and the paths shown to the user:
// when a console is the program's own (started from Explorer), and how a
// path is written for the system's users.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/own_window.h"
#include "platform/conventions.h"

TEST(ConsoleWindow, MadeForTheProgramAloneWhenNoOtherProcessSharesIt) {
    const unsigned long self = 4242;
    const struct {
        std::vector<unsigned long> attached;
        bool own;
        const char* when;
    } cases[] = {
        {{self}, true, "double-clicked, or a file dropped on the icon"},
        {{self, 17}, false, "started from cmd or PowerShell"},
        {{17, self}, false, "the shell listed first"},
        {{self, 17, 99}, false, "through cmd /c from another console program"},
        {{}, false, "no console at all"},
        {{17}, false, "a list without this process"},
        {{self, self}, true, "listed twice, still alone"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::console_made_for(c.attached, self), c.own) << c.when;
}

TEST(ShownPath, WindowsSeparatorsOnWindowsOnly) {
    const struct {
        std::string path, windows;
    } cases[] = {
        {"LAPS/GP2MON.HTA", "LAPS\\GP2MON.HTA"},
        {"C:/Users/p/AppData/Roaming/pitcard/pitcard.CFG", "C:\\Users\\p\\AppData\\Roaming\\pitcard\\pitcard.CFG"},
        {"C:LAP.HTA", "C:LAP.HTA"},
        {"LAPS\\GP2MON.HTA", "LAPS\\GP2MON.HTA"},
        {"//server/share/A.HTA", "\\\\server\\share\\A.HTA"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::shown_path(c.path, platform::user_conventions::windows), c.windows);
        EXPECT_EQ(platform::shown_path(c.path, platform::user_conventions::posix), c.path);
    }
}
