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

#include "dos/dir_search.h"
#include "support/test_files.h"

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
