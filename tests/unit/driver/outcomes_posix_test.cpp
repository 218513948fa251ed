// The outcome lines in a POSIX locale that writes ASCII only (Windows' C
// runtime writes the first 256 code points of its C locale as bytes).
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "driver/locale_text.h"

TEST(LocaleEncoding, AnAsciiLocaleGetsAQuestionMarkForEachCharacterItCannotWrite) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_TRUE(std::setlocale(LC_CTYPE, "C"));
    EXPECT_EQ(to_locale_encoding("Pitcard written: GP2\xc3\x84rger\xe2\x82\xac.HTA"), "Pitcard written: GP2?rger?.HTA");
    std::setlocale(LC_CTYPE, before.c_str());
}
