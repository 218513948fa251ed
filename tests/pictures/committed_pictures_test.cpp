/*
 * Draws the program's pictures afresh and compares them byte for byte with the committed copies
 * under PITCARD_DOCS, then checks three of those copies with svg_check. Both tests read through
 * read_doc, where a file that cannot be opened comes back as an empty string and is reported as
 * missing. When bytes differ, first_difference picks the line to show in the failure message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "picture_sessions.h"
#include "svg_check.h"

namespace {

std::string read_doc(const std::string& name) {
    std::ifstream f(std::string(PITCARD_DOCS) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Where two texts first differ, as line and the two lines, for the message.
std::string first_difference(const std::string& want, const std::string& have) {
    size_t at = 0;
    while (at < want.size() && at < have.size() && want[at] == have[at]) ++at;
    // For "a\nb" against "a\nc", at is 2, the newline before it is at 1, so from is 2 and the line
    // number is 2. Both texts agree before at, so from fits either one.
    const size_t line_start = want.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = line_start == std::string::npos ? 0 : line_start + 1;
    const size_t line = size_t(std::count(want.begin(), want.begin() + long(from), '\n')) + 1;
    auto line_of = [&](const std::string& s) {
        return s.substr(from, std::min<size_t>(s.find('\n', from) - from, 160));
    };
    return "line " + std::to_string(line) + "\n  drawn today: " + line_of(want) +
           "\n  committed:   " + (from < have.size() ? line_of(have) : std::string("(end of file)"));
}

}  // namespace

// A change of the look updates the pictures in the same commit.
TEST(CommittedPictures, AreWhatTheProgramDrawsToday) {
    std::string error;
    const std::vector<picture_file> today = make_pictures(PITCARD_EXAMPLES, error);
    // Stops here when drawing failed, since a loop over no pictures would pass.
    ASSERT_EQ(today.size(), 4u) << error;
    for (const picture_file& f : today) {
        const std::string committed = read_doc(f.name);
        EXPECT_TRUE(committed == f.bytes)
            << "docs/" << f.name << " is not what the program draws today; run scripts/pictures.sh and commit docs/ ("
            << (committed.empty() ? std::string("missing") : first_difference(f.bytes, committed)) << ")";
    }
}

TEST(CommittedPictures, AreWellFormedScreens) {
    for (const char* name : {"form.svg", "help.svg", "selector.svg"}) {
        const std::string doc = read_doc(name);
        ASSERT_FALSE(doc.empty()) << "docs/" << name << " missing: run scripts/pictures.sh";
        EXPECT_EQ(svg_check::problems(doc), "") << "docs/" << name;
    }
}
