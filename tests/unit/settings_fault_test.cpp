// The settings file under faults: a full disk, a folder that cannot be
// written, and the process killed in the middle of a save. Every fault
// happens in a forked child, so the limits and signals stay there.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "record/form_record.h"
#include "driver/settings_file.h"
#include "support/test_files.h"

namespace {

using test_files::read_bytes;

std::vector<uint8_t> image_of(const form_record& f) {
    std::vector<uint8_t> out(FORM_REC_SIZE);
    form_to_bytes(f, out.data());
    return out;
}

// Two records that differ in every text and number, so any mix of their
// images is neither of them.
form_record old_record() {
    form_record f = default_form();
    std::memset(f.settings_path, 'o', sizeof f.settings_path - 1);
    std::memset(f.hotlap_file, 'o', sizeof f.hotlap_file - 1);
    std::memset(f.setup_file, 'o', sizeof f.setup_file - 1);
    std::memset(f.lap_time, 'o', sizeof f.lap_time - 1);
    std::memset(f.driver, 'o', sizeof f.driver - 1);
    std::memset(f.email, 'o', sizeof f.email - 1);
    std::memset(f.url, 'o', sizeof f.url - 1);
    std::memset(f.comment, 'o', sizeof f.comment - 1);
    f.circuit = 4;
    f.throttle_help = 2;
    return f;
}

form_record new_record() {
    form_record f = default_form();
    copy_text(f.hotlap_file, "NEW.HLA");
    copy_text(f.driver, "New Driver");
    std::memset(f.comment, 'n', sizeof f.comment - 1);
    f.circuit = 9;
    f.control = 3;
    return f;
}

// Runs body in a child and returns its exit status (-1 when it died).
int in_child(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The user every unprivileged child runs as when the tests run as root.
constexpr uid_t nobody = 65534;

bool drop_privileges() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
}

}  // namespace

TEST(SettingsFault, FailedSaveLeavesTheOldFileByteForByte) {
    struct fault {
        const char* what;
        rlim_t file_size_limit;  // RLIM_INFINITY: no limit
        bool folder_read_only;
        bool saved;  // a writable file in a closed folder is rewritten in place
    };
    const fault faults[] = {
        {"disk full at once", 0, false, false},
        {"disk full after 100 bytes", 100, false, false},
        {"disk full one byte short", FORM_REC_SIZE - 1, false, false},
        {"folder not writable", RLIM_INFINITY, true, true},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.what);
        test_files::scratch_folder dir{"pitcard-fault"};
        const std::string cfg = dir.at("pitcard.CFG");
        ASSERT_TRUE(save_settings(cfg, old_record()));
        const std::vector<uint8_t> before = read_bytes(cfg);
        ASSERT_EQ(before, image_of(old_record()));
        // The file itself stays writable: only the folder or the disk says no.
        chmod(cfg.c_str(), 0666);
        chmod(dir.path.c_str(), f.folder_read_only ? 0555 : 0777);

        int saved = in_child([&] {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
            if (f.file_size_limit != RLIM_INFINITY) {
                rlimit lim{f.file_size_limit, f.file_size_limit};
                if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 3;
            }
            if (f.folder_read_only && !drop_privileges()) return 3;
            return save_settings(cfg, new_record()) ? 1 : 0;
        });
        chmod(dir.path.c_str(), 0700);
        EXPECT_EQ(saved, f.saved ? 1 : 0) << "the save must report what it did";
        EXPECT_EQ(read_bytes(cfg), f.saved ? image_of(new_record()) : before);
        EXPECT_EQ(test_files::folder_names(dir.path), std::vector<std::string>{"pitcard.CFG"}) << "no temporary file left behind";

        // With the fault gone the same save goes through.
        ASSERT_TRUE(save_settings(cfg, new_record()));
        EXPECT_EQ(read_bytes(cfg), image_of(new_record()));
    }
}

TEST(SettingsFault, KilledWhileSavingLeavesTheOldOrTheNewImage) {
    test_files::scratch_folder dir{"pitcard-fault"};
    const std::string cfg = dir.at("pitcard.CFG");
    const std::vector<uint8_t> images[2] = {image_of(old_record()), image_of(new_record())};
    ASSERT_TRUE(save_settings(cfg, old_record()));

    // The moments of the kills spread over about three saves, however fast
    // this disk is.
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(save_settings(cfg, old_record()));
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const long save_us = ((t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000) / 5 + 1;

    int seen[2] = {0, 0};
    for (int round = 0; round < 150; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            const form_record records[2] = {new_record(), old_record()};
            (void)!write(ready[1], "r", 1);
            for (unsigned i = 0;; ++i) save_settings(cfg, records[i % 2]);
        }
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        usleep(useconds_t((long(round) * 7919) % (3 * save_us + 1)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        const std::vector<uint8_t> now = read_bytes(cfg);
        ASSERT_TRUE(now == images[0] || now == images[1])
            << "round " << round << ": " << now.size() << " bytes, neither image";
        ++seen[now == images[1]];
        // A later run still loads it.
        form_record loaded = default_form();
        ASSERT_TRUE(load_settings(cfg, loaded));
        EXPECT_EQ(image_of(loaded), now);
    }
    // The kills fell both before and after renames.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    // The new image has a name only for the moment between being complete
    // and being renamed, so few killed saves leave a stray file (a named
    // temporary file written in place would stay behind after most).
    EXPECT_LT(test_files::folder_names(dir.path).size(), 1u + 150 / 4) << "stray temporary files beside the settings";
}
