// The line editor's file lookup on Windows, where a drive letter is a
// drive.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "console/keys.h"
#include "support/headless_backend.h"
#include "support/test_files.h"
#include "widgets/line_editor.h"

namespace {

constexpr int col = 25;
constexpr uint8_t active = 112, idle = 31;
constexpr file_lookup setup_lookup{"Setup Files", "*.CS?"};

}  // namespace

// Drives are real here: the drive of "C:*" stays in front of the name the
// selector picked in that drive's folder, so the text names the listed file.
TEST(EditFieldLookup, ADriveStaysInFrontOfThePickedName) {
    test_files::scratch_folder dir;
    test_files::current_folder inside(dir.path);
    dir.file("Set1.CSA");
    const std::string drive = std::filesystem::current_path().string().substr(0, 2);
    ASSERT_EQ(drive[1], ':');
    headless_console con;
    con.keys().push({key_enter, key_enter});
    char text[80] = {};
    std::snprintf(text, sizeof text, "%s*", drive.c_str());
    EXPECT_EQ(edit_field(col, 5, text, sizeof text, 50, active, idle, &setup_lookup), key_enter);
    EXPECT_EQ(std::string(text), drive + "Set1.CSA");
}
