// A test body run in a child process of its own: as the unprivileged user
// (root, as CI runs, may write anywhere, so read-only cases need another
// user), under a limit on the size of the files it writes, or both.
#pragma once
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace test_child {

// The user every unprivileged child runs as when the tests run as root.
constexpr uid_t nobody = 65534;

struct options {
    bool unprivileged = false;
    // The body stands for another user than the tests' own (a file planted
    // by someone else): only root can take another user on, so without root
    // the case is skipped, never run as the tests' own user, whose files
    // are no planted ones.
    bool another_user = false;
    // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored so that a write past it
    // fails with EFBIG as in the program; negative: no limit.
    long long file_size_limit = -1;
};

// How the child ended: status is body's result (0 to 63 say what a test
// means; 64 and up are taken here), or -1 when it died by a signal.
struct outcome {
    int status = -1;
    bool skipped = false;  // the unprivileged user could not be taken on
    std::string why_skipped;
};

inline outcome run(const std::function<int()>& body, options o = {}) {
    if (o.another_user && geteuid() != 0) {
        outcome r;
        r.skipped = true;
        r.why_skipped = "needs root, to act as another user";
        return r;
    }
    if (o.another_user) o.unprivileged = true;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (o.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(90);
        if (o.file_size_limit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{rlim_t(o.file_size_limit), rlim_t(o.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(91);
        }
        _exit(body());
    }
    outcome r;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    if (!WIFEXITED(status)) return r;
    r.status = WEXITSTATUS(status);
    if (r.status == 90) {
        r.skipped = true;
        r.why_skipped = "cannot switch to the unprivileged user nobody";
    } else if (r.status == 91) {
        r.skipped = true;
        r.why_skipped = "cannot set a file size limit";
    }
    return r;
}

}  // namespace test_child
