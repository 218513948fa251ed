// The setup block on POSIX systems: a FIFO in the setup's place, and a
// read-only setup read by a user who may not write it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "setup_block_fixture.h"
#include "sheet/setup_block.h"
#include "support/test_files.h"
#include "support/test_files_posix.h"

namespace {

using setup_block_test::example_block;
using setup_block_test::example_setup;
using setup_block_test::SetupBlock;
using test_files::write_file;

}  // namespace

TEST_F(SetupBlock, NoticeLineForAFifo) {
    test_files::make_fifo(file("PIPE.CSA"), 0644);  // would wait for a writer forever
    int result = 0;
    EXPECT_EQ(block_for_path(file("PIPE.CSA"), &result), "Setup Details not Available\r\n");
    EXPECT_EQ(result, -1);
}

TEST_F(SetupBlock, ReadOnlySetupFileGivesTheBlock) {
    write_file(file("CAR.CSA"), example_setup());
    // Root may write to any file, so the case runs as an ordinary user.
    test_files::set_mode(file("CAR.CSA"), 0444);
    test_files::set_mode(dir.path, 0755);
    const bool root = geteuid() == 0;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        if (access(file("CAR.CSA").c_str(), W_OK) == 0) _exit(78);  // still writable: no proof
        form_record form = default_form();
        form.setup_file = file("CAR.CSA").c_str();
        std::string block;
        const bool read = append_setup_block(block, form).ok;
        const bool sent = write(fds[1], block.data(), block.size()) == ssize_t(block.size());
        _exit(read && sent ? 0 : 1);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot switch to the unprivileged user nobody";
    if (WEXITSTATUS(status) == 78) GTEST_SKIP() << "the read-only file stays writable for this user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(out, example_block);
}
