// The links of README.md and docs/developing.md: each relative link leads
// to a file of the repository, and each #section to a heading of the file
// it names, so text moved between the two keeps its links working. And the
// packages they say the scripts install are the ones the scripts install.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, which callers must treat as a failure.
// Binary mode keeps the bytes as they are.
std::string read_text(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The text's lines outside fenced code blocks.
std::vector<std::string> prose_lines(const std::string& text) {
    std::vector<std::string> lines;
    bool fenced = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // The fence lines themselves are dropped too. A fence counts when the backticks start the
        // line, with or without a language after them; one left open hides the rest of the text.
        if (line.rfind("```", 0) == 0)
            fenced = !fenced;
        else if (!fenced)
            lines.push_back(line);
        // After a last line without a newline this passes the size and ends the loop.
        start = end + 1;
    }
    return lines;
}

// A heading's anchor as the hosting sites make it: lower case, spaces as
// '-', other punctuation dropped.
std::string anchor_of(const std::string& heading) {
    std::string anchor;
    // unsigned char, because isalnum and tolower are undefined for negative values, which the
    // bytes of non-ASCII text can be.
    for (unsigned char c : heading) {
        if (std::isalnum(c) || c == '-' || c == '_')
            anchor += char(std::tolower(c));
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

std::set<std::string> anchors_in(const std::string& text) {
    std::set<std::string> anchors;
    for (const std::string& line : prose_lines(text)) {
        // The index of the first other character is also the number of hashes. Zero means no
        // heading, npos an empty line or nothing but hashes, and a missing blank ("#word") is
        // plain text.
        const size_t hashes = line.find_first_not_of('#');
        if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ') continue;
        anchors.insert(anchor_of(line.substr(hashes + 1)));
    }
    return anchors;
}

// The links of the markdown file at path that lead nowhere, one per line.
std::string broken_links(const fs::path& path) {
    const std::string text = read_text(path);
    if (text.empty()) return "cannot read " + path.string() + "\n";
    std::string broken;
    for (const std::string& line : prose_lines(text)) {
        // No step in the loop head: at moves past each "](" in the body, so every continue below
        // goes on to the next link. Images match as well, since "![x](y)" holds the same two
        // characters.
        for (size_t at = 0; (at = line.find("](", at)) != std::string::npos;) {
            at += 2;
            const size_t end = line.find(')', at);
            // Without a closing parenthesis on the same line nothing later in it can be a link
            // either.
            if (end == std::string::npos) break;
            const std::string target = line.substr(at, end - at);
            // Links to the outside are passed over, so the test needs no network.
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
            const size_t hash = target.find('#');
            // For "docs/other.md#other-1" hash is 13, file is "docs/other.md" and the section is
            // "other-1". Without a '#', hash is npos and the whole target is the file; with
            // nothing before the '#', the link points into this same document.
            const std::string file = target.substr(0, hash);
            const fs::path leads_to = file.empty() ? path : path.parent_path() / file;
            // With an error code, exists returns false on a failure instead of throwing, and the
            // link is listed as broken.
            std::error_code ec;
            if (!fs::exists(leads_to, ec)) {
                broken += target + ": no such file\n";
                continue;
            }
            if (hash != std::string::npos && !anchors_in(read_text(leads_to)).count(target.substr(hash + 1)))
                broken += target + ": no such section\n";
        }
    }
    return broken;
}

}  // namespace

TEST(DocsLinks, LeadToFilesAndSectionsThatExist) {
    // PITCARD_DOCS must not end in a slash, or parent_path would give the docs folder itself
    // rather than the one above it.
    const fs::path root = fs::path(PITCARD_DOCS).parent_path();
    for (const fs::path& doc : {root / "README.md", root / "docs" / "developing.md"})
        EXPECT_EQ(broken_links(doc), "") << doc;
}

TEST(DocsLinks, AMissingFileOrSectionIsFound) {
    const test_files::scratch_folder folder("pitcard-links");
    folder.file("docs/other.md", "# Other\n\n## The README's pictures (short)\n");
    const std::string readme =
        folder.file("README.md", "# Top\n\n## Files and settings\n\n"
                                 "[ok](docs/other.md), [ok](docs/other.md#the-readmes-pictures-short), "
                                 "[ok](#files-and-settings), [ok](https://example.com/x)\n"
                                 "![gone](docs/gone.svg) [gone](#files) [gone](docs/other.md#other-1)\n"
                                 "```\n[in code](nowhere.md)\n```\n");
    // The order is that of the links in the text. The link inside the fence would lead nowhere
    // too, so its absence here shows that code is skipped.
    EXPECT_EQ(broken_links(readme),
              "docs/gone.svg: no such file\n#files: no such section\ndocs/other.md#other-1: no such section\n");
}

namespace {

// The words of text, split at blanks and the punctuation around names.
std::set<std::string> words_of(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    // The added blank ends the last word, which would otherwise never reach the set.
    for (char c : text + " ") {
        if (std::isspace(static_cast<unsigned char>(c)) || std::strchr(",;()`|", c)) {
            if (!word.empty()) words.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// The package names of a script's line NAME="..." (its $VARIABLES left out).
std::set<std::string> packages_of(const std::string& script, const std::string& name) {
    std::smatch m;
    // The name must start a line, so RUN does not match inside NOT_RUN. The second group is what
    // stands between the quotes, and it may run over several lines.
    const std::regex line("(^|\\n)" + name + "=\"([^\"]*)\"");
    std::set<std::string> packages;
    // An empty set means the list was not found; the caller has to check, because missing() finds
    // nothing wrong with an empty set.
    if (!std::regex_search(script, m, line)) return packages;
    for (const std::string& w : words_of(m[2].str()))
        if (w[0] != '$') packages.insert(w);
    return packages;
}

// The text from the heading on to the next heading of its level.
std::string section(const std::string& text, const std::string& heading) {
    // The result begins with the newline before the heading. Searching for the end from at + 1
    // steps over this heading itself, and "### " headings do not end the section, as their third
    // hash stands where the blank is expected.
    const size_t at = text.find("\n" + heading + "\n");
    if (at == std::string::npos) return {};
    const size_t end = text.find("\n## ", at + 1);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The line of text that begins with start.
std::string line_starting(const std::string& text, const std::string& start) {
    const size_t at = text.find("\n" + start);
    if (at == std::string::npos) return {};
    // On a last line without a newline, find gives npos and the count stays huge, so substr takes
    // the rest of the text.
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// Works in one direction: packages that are not among the words said are listed, each followed by
// a blank, while extra words in the text are ignored.
std::string missing(const std::set<std::string>& packages, const std::set<std::string>& said) {
    std::string out;
    for (const std::string& p : packages)
        if (!said.count(p)) out += p + " ";
    return out;
}

}  // namespace

TEST(DocsPackages, TheScriptsPackagesAreTheOnesSaid) {
    const fs::path root = fs::path(PITCARD_DOCS).parent_path();
    const std::string deps = read_text(root / "scripts" / "deps.sh");
    const std::string windows = read_text(root / "scripts" / "windows.sh");
    const std::set<std::string> run = packages_of(deps, "RUN"), package = packages_of(deps, "PACKAGE"),
                                test = packages_of(deps, "TEST"), windows_build = packages_of(windows, "PACKAGES");
    // Must come before the comparisons: an empty list would pass each of them without testing
    // anything.
    ASSERT_FALSE(run.empty() || package.empty() || test.empty() || windows_build.empty()) << "the scripts' lists moved";
    std::set<std::string> everything = run;
    for (const auto* set : {&package, &test, &windows_build}) everything.insert(set->begin(), set->end());

    const std::string developing = read_text(root / "docs" / "developing.md");
    const std::string table = section(developing, "## Building and testing");
    EXPECT_EQ(missing(run, words_of(line_starting(table, "| `scripts/run.sh` |"))), "");
    // The table's rows build on each other, as the scripts' lists do: the package row is read
    // together with the run row, and the test row with both. A package named in an earlier row
    // need not be repeated. A row that is not found adds no words, so its packages show up as
    // missing.
    std::set<std::string> packaging = words_of(line_starting(table, "| `scripts/run.sh` |"));
    const std::set<std::string> package_row = words_of(line_starting(table, "| `scripts/package.sh` |"));
    packaging.insert(package_row.begin(), package_row.end());
    EXPECT_EQ(missing(package, packaging), "");
    std::set<std::string> testing = packaging;
    const std::set<std::string> test_row = words_of(line_starting(table, "| `scripts/test.sh` |"));
    testing.insert(test_row.begin(), test_row.end());
    EXPECT_EQ(missing(everything, testing), "");
    // Unlike the table, this section and the README's quick start must each name every package by
    // themselves, those of the Windows build included.
    EXPECT_EQ(missing(everything, words_of(section(developing, "## Dependencies (all Debian packages)"))), "");

    const std::string readme = section(read_text(root / "README.md"), "## Quick start");
    EXPECT_EQ(missing(everything, words_of(readme)), "");
}

TEST(DocsPackages, AScriptsListIsReadAsTheShellReadsIt) {
    // NOT_RUN is there to be mistaken for RUN, and $RUN to be left out of PACKAGE, which leaves
    // lintian alone.
    const std::string script = "X=1\nRUN=\"cmake g++\"\nPACKAGE=\"$RUN lintian\"\nNOT_RUN=\"zip\"\n";
    EXPECT_EQ(packages_of(script, "RUN"), (std::set<std::string>{"cmake", "g++"}));
    EXPECT_EQ(packages_of(script, "PACKAGE"), (std::set<std::string>{"lintian"}));
    // "libzip-dev" stays one word, so it does not count as a mention of zip.
    EXPECT_EQ(missing({"cmake", "zip"}, words_of("(cmake, g++, `libzip-dev`)")), "zip ");
}
