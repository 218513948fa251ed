// The attribute words against the console's own names for their bits.
#include <windows.h>

#include <gtest/gtest.h>

#include "terminal/windows_cells.h"

TEST(ConsoleAttributes, TheConsolesOwnBits) {
    EXPECT_EQ(console_attributes(0x01), FOREGROUND_BLUE);
    EXPECT_EQ(console_attributes(0x02), FOREGROUND_GREEN);
    EXPECT_EQ(console_attributes(0x04), FOREGROUND_RED);
    EXPECT_EQ(console_attributes(0x08), FOREGROUND_INTENSITY);
    EXPECT_EQ(console_attributes(0x10), BACKGROUND_BLUE);
    EXPECT_EQ(console_attributes(0x20), BACKGROUND_GREEN);
    EXPECT_EQ(console_attributes(0x40), BACKGROUND_RED);
}
