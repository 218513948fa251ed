// The DOS-style search on POSIX systems: links, FIFOs and sockets among
// the names (hidden and system files on Windows: platform_windows_test).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/dir_search.h"
#include "support/test_files.h"
#include "support/test_files_posix.h"

namespace {

namespace fs = std::filesystem;

using test_files::scratch_folder;

// A set, so the order in which the folder gives its names does not matter; a search that fails at
// once gives an empty set.
std::set<std::string> found(const std::string& pattern) {
    std::set<std::string> names;
    search_block b;
    for (int r = findfirst(pattern.c_str(), &b, fa_normal); r == 0; r = findnext(&b)) names.insert(b.ff_name);
    return names;
}

}  // namespace

TEST(DirSearch, YieldsOnlyNormalFiles) {
    scratch_folder d;
    d.file("PLAIN.HLA");
    d.file("target.txt");
    // A relative target is resolved from the link's own folder, so this link leads to a regular
    // file and is expected in the results.
    ASSERT_EQ(symlink("target.txt", d.at("LINKED.HLA").c_str()), 0);
    ASSERT_EQ(symlink("missing.txt", d.at("DANGLING.HLA").c_str()), 0);
    fs::create_directory(d.at("FOLDER.HLA"));
    ASSERT_EQ(symlink("FOLDER.HLA", d.at("DIRLINK.HLA").c_str()), 0);
    d.file(".HIDDEN.HLA");
    ASSERT_EQ(test_files::make_fifo(d.at("PIPE.HLA"), 0600), 0);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sock = d.at("SOCK.HLA");
    // Strictly less, so that the zero from addr{} still ends the copied path.
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    std::copy(sock.begin(), sock.end(), addr.sun_path);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing the socket leaves its name in the folder, so the search still meets it.
    close(s);

    EXPECT_EQ(found(d.path + "/*.HLA"), (std::set<std::string>{"PLAIN.HLA", "LINKED.HLA"}));
    // Even the widest pattern leaves out the dot file, pipe, socket, folder and the links to a
    // folder or to nothing.
    EXPECT_EQ(found(d.path + "/*"), (std::set<std::string>{"PLAIN.HLA", "LINKED.HLA", "target.txt"}));
}

// Names no Windows disk holds: bytes that are not UTF-8 are listed as they
// are; control characters, the wildcards a field would take for patterns
// and a backslash (read later as a folder separator: LAPS\GP2MON.HLA would
// be LAPS/GP2MON.HLA, another file) are left out.
TEST(DirSearch, NamesNoWindowsDiskHolds) {
    scratch_folder d;
    for (const char* n :
         {"bad\xff.HLA", "new\nline.HLA", "tab\t.HLA", "ask?.HLA", "star*.HLA", "LAPS\\GP2MON.HLA", "GOOD.HLA"})
        d.file(n);
    fs::create_directory(d.at("LAPS"));
    d.file("LAPS/GP2MON.HLA", "another file");
    EXPECT_EQ(found(d.path + "/*.HLA"), (std::set<std::string>{"GOOD.HLA", "bad\xff.HLA"}));
}

// Names with control characters are left out and counted: only the files
// that would have been listed, so a folder or a name of another pattern is
// not among them (one without a code page 437 form is).
TEST(DirSearch, NamesWithControlCharactersAreCountedApart) {
    scratch_folder d;
    for (const char* n : {"GP2MON.HLA", "esc\x1b]0;x\a.HLA", "del\x7f.HLA", "one\x01.HLA", "line\n.HLB",
                          "other\x01.CSA", "ctl\x01\xe6\x97\xa5.HLA"})
        d.file(n);
    fs::create_directory(d.at("dir\x01.HLA"));
    std::vector<std::string> names;
    search_tally tally;
    ASSERT_EQ(search_names((d.path + "/*.HL?").c_str(),
                           [&](const char* name, size_t len) { names.emplace_back(name, len); }, &tally),
              0);
    EXPECT_EQ(names, std::vector<std::string>{"GP2MON.HLA"});
    EXPECT_EQ(tally.control_names, 5u);
    EXPECT_EQ(found(d.path + "/*.HL?"), std::set<std::string>{"GP2MON.HLA"});
    // A folder that cannot be read counts nothing.
    EXPECT_NE(search_names((d.path + "/NOWHERE/*").c_str(), [](const char*, size_t) {}, &tally), 0);
    EXPECT_EQ(tally.control_names, 0u);
}
