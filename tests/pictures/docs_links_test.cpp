// The links of README.md and docs/developing.md: each relative link leads
// to a file of the repository, and each #section to a heading of the file
// it names, so text moved between the two keeps its links working.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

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
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        else if (!fenced) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A heading's anchor as the hosting sites make it: lower case, spaces as
// '-', other punctuation dropped.
std::string anchor_of(const std::string& heading) {
    std::string anchor;
    for (unsigned char c : heading) {
        if (std::isalnum(c) || c == '-' || c == '_') anchor += char(std::tolower(c));
        else if (c == ' ') anchor += '-';
    }
    return anchor;
}

std::set<std::string> anchors_in(const std::string& text) {
    std::set<std::string> anchors;
    for (const std::string& line : prose_lines(text)) {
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
        for (size_t at = 0; (at = line.find("](", at)) != std::string::npos;) {
            at += 2;
            const size_t end = line.find(')', at);
            if (end == std::string::npos) break;
            const std::string target = line.substr(at, end - at);
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
            const size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const fs::path leads_to = file.empty() ? path : path.parent_path() / file;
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
    const fs::path root = fs::path(PITCARD_DOCS).parent_path();
    for (const fs::path& doc : {root / "README.md", root / "docs" / "developing.md"})
        EXPECT_EQ(broken_links(doc), "") << doc;
}

TEST(DocsLinks, AMissingFileOrSectionIsFound) {
    const test_files::scratch_folder folder("pitcard-links");
    folder.file("docs/other.md", "# Other\n\n## The README's pictures (short)\n");
    const std::string readme = folder.file("README.md",
                                           "# Top\n\n## Files and settings\n\n"
                                           "[ok](docs/other.md), [ok](docs/other.md#the-readmes-pictures-short), "
                                           "[ok](#files-and-settings), [ok](https://example.com/x)\n"
                                           "![gone](docs/gone.svg) [gone](#files) [gone](docs/other.md#other-1)\n"
                                           "```\n[in code](nowhere.md)\n```\n");
    EXPECT_EQ(broken_links(readme),
              "docs/gone.svg: no such file\n#files: no such section\ndocs/other.md#other-1: no such section\n");
}
