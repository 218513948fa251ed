// How a system name shows in code page 437, and the steps a cursor takes
// over it.
#include "dos/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct shown_case {
    const char* what;
    std::string name;
    std::string shown;
    std::vector<size_t> steps;  // name_char_length at each character
};

TEST(ShownName, EachCharacterIsOneCellAndTheUnshowableOnesAreTheReplacement) {
    // clang-format off
    const std::vector<shown_case> cases = {
        {"plain ASCII", "LAP.HLA", "LAP.HLA", {1, 1, 1, 1, 1, 1, 1}},
        {"code page 437 letters", "\xC3\xA9t\xC3\xA9", "\x82t\x82", {2, 1, 2}},
        {"Cyrillic has no form", "\xD0\x98\xD0\xB2", "??", {2, 2}},
        {"CJK and an emoji", "\xE5\x9C\x88\xF0\x9F\x8F\x81", "??", {3, 4}},
        {"Polish letters", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "?\xA2" "d?", {2, 2, 1, 2}},
        {"a byte that is not UTF-8", "a\xFF" "b", "a?b", {1, 1, 1}},
        {"a sequence cut short", "a\xE5\x9C", "a??", {1, 1, 1}},
        {"control characters", std::string("a\x01\x7F", 3), "a??", {1, 1, 1}},
        {"empty", "", "", {}},
    };
    // clang-format on
    for (const shown_case& c : cases) {
        EXPECT_EQ(shown_name(system_path(c.name)).str(), c.shown) << c.what;
        std::vector<size_t> steps;
        for (size_t i = 0; i < c.name.size(); i += steps.back()) steps.push_back(name_char_length(c.name, i));
        EXPECT_EQ(steps, c.steps) << c.what;
    }
}

}  // namespace

// A character typed into a code page 437 text: its own form, the nearest
// one for common punctuation, or none.
TEST(NearestCp437, OwnFormNearestPunctuationOrNone) {
    // clang-format off
    const struct {
        char32_t cp;
        std::string want;
    } cases[] = {
        {U'a', "a"},          {U'\u00E9', "\x82"}, {U'\u2591', "\xB0"},  // letters and box drawing as they are
        {U'\u2013', "-"},     {U'\u2014', "-"},    {U'\u2212', "-"},     // dashes and the minus sign
        {U'\u201C', "\""},    {U'\u201D', "\""},   {U'\u201E', "\""},
        {U'\u2018', "'"},     {U'\u2019', "'"},    {U'\u2026', "..."},
        {U'\u20AC', ""},      {U'\u0418', ""},     {U'\u6F22', ""},      // no form at all
        {U'\x1B', ""},        {U'\x7F', ""},                             // control characters
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(nearest_cp437(c.cp), c.want) << uint32_t(c.cp);
}
