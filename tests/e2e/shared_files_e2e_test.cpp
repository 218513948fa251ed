// Runs of the program at once on the same files, as `xargs -P` over a laps
// folder or a second terminal makes them: runs adding to one archive each
// keep their entries, and runs replacing one Pitcard each leave it whole.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "pitcard_e2e.h"

namespace {

struct SharedFilesE2E : ::testing::Test {
    pitcard_session s;
    void SetUp() override { ASSERT_TRUE(s.ready()); }

    pty_options plain(const std::vector<std::string>& args) const {
        pty_options o;
        o.program = s.program();
        o.args = args;
        o.cwd = s.dir().path();
        return o;
    }

    // Every run at once; their results in the order given.
    std::vector<plain_run> at_once(const std::vector<std::vector<std::string>>& runs) const {
        std::vector<std::future<plain_run>> going;
        for (const auto& args : runs)
            going.push_back(std::async(std::launch::async, [this, args] { return run_without_terminal(plain(args)); }));
        std::vector<plain_run> out;
        for (auto& g : going) out.push_back(g.get());
        return out;
    }

    // Names in the session's folder that a replace's temporary file has.
    std::vector<std::string> temporary_files() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(s.dir().path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".new-") != std::string::npos) out.push_back(name);
        }
        return out;
    }
};

// The entry names of an archive, sorted; empty when it cannot be read.
std::vector<std::string> archive_entries(const std::string& path) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!za) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.push_back(zip_get_name(za, zip_uint64_t(i), 0));
    zip_discard(za);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(SharedFilesE2E, TwentyRunsAddingToOneArchiveAtOnceKeepEveryEntry) {
    const std::string kinds = "0123456789ABCDEFGHIJ";  // GP2MON.HL0 ... GP2MON.HLJ: one archive, GP2MON.ZIP
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> expected;
    for (char k : kinds) {
        const std::string lap = std::string("GP2MON.HL") + k;
        ASSERT_TRUE(write_file(s.dir().file(lap), "lap " + lap));
        runs.push_back({"--sheet", "--zip", lap});
        expected.push_back(lap);
        expected.push_back(std::string("GP2MON.HT") + k);
    }
    std::sort(expected.begin(), expected.end());
    const std::vector<plain_run> results = at_once(runs);
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(runs[i].back());
        EXPECT_EQ(results[i].exit_code(), 0) << results[i].err;
        EXPECT_NE(results[i].out.find("ZIP written: GP2MON.ZIP"), std::string::npos) << results[i].out;
    }
    EXPECT_EQ(archive_entries(s.dir().file("GP2MON.ZIP")), expected);
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
}

TEST_F(SharedFilesE2E, RunsReplacingOnePitcardAtOnceEachLeaveItWhole) {
    // Twenty Pitcards for one hotlap that differ in their SETUP section;
    // each made alone first, to know it whole.
    ASSERT_TRUE(write_file(s.dir().file("GP2MON.HLA"), "lap"));
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> whole;
    for (int i = 0; i < 20; ++i) {
        const std::string setup = "S" + std::to_string(i) + ".CSA";
        ASSERT_TRUE(write_file(s.dir().file(setup), std::string(84 + size_t(i) * 100, char('A' + i))));
        runs.push_back({"--sheet", "GP2MON.HLA", setup});
        ASSERT_EQ(run_without_terminal(plain(runs.back())).exit_code(), 0);
        whole.push_back(read_file(s.dir().file("GP2MON.HTA")));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const plain_run& r : at_once(runs)) EXPECT_EQ(r.exit_code(), 0) << r.err;
        const std::string now = read_file(s.dir().file("GP2MON.HTA"));
        EXPECT_NE(std::find(whole.begin(), whole.end(), now), whole.end()) << "not one run's whole Pitcard";
        EXPECT_EQ(temporary_files(), std::vector<std::string>{});
    }
    // The last run stands.
    ASSERT_EQ(run_without_terminal(plain(runs[7])).exit_code(), 0);
    EXPECT_EQ(read_file(s.dir().file("GP2MON.HTA")), whole[7]);
}

// A big hotlap in the form: the percentage stands at the prompt row while
// it is packed, and Ctrl-C then stops the packing at once, ends the
// program by the signal and leaves the old archive as it was, with no
// temporary file.
TEST_F(SharedFilesE2E, PackingABigHotlapShowsProgressAndCtrlCStopsIt) {
    ASSERT_TRUE(write_file(s.dir().file("BIG.HLA"), "small first"));
    ASSERT_EQ(run_without_terminal(plain({"--sheet", "--zip", "BIG.HLA"})).exit_code(), 0);
    const std::string before = read_file(s.dir().file("BIG.ZIP"));
    ASSERT_TRUE(write_file(s.dir().file("BIG.HLA"), slow_to_pack(64u << 20)));

    const one_processor slow;
    pty_terminal& t = s.start({"BIG.HLA"});
    ASSERT_TRUE(reach_prompt(t, sheet_prompt)) << t.dump();
    ASSERT_TRUE(answer_prompt(t, "y", zip_prompt)) << t.dump();
    t.send("y");
    ASSERT_TRUE(
        t.wait_for([&] { return t.text(5, 21, 20) == "Packing ZIP file ..." && t.text(26, 21, 4) != "100%"; }, 20000))
        << t.dump();
    t.send("\x03");
    ASSERT_TRUE(t.wait_exit(10000)) << t.dump();
    EXPECT_EQ(t.exit_signal(), SIGINT);
    EXPECT_EQ(read_file(s.dir().file("BIG.ZIP")), before);
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
}

// Without the form, the percentage goes to standard error when that is a
// terminal, each over the last; an ending signal stops the packing there
// too, and ends the run by it.
TEST_F(SharedFilesE2E, SheetRunShowsProgressOnATerminalAndAnEndingSignalStopsIt) {
    ASSERT_TRUE(write_file(s.dir().file("BIG.HLA"), slow_to_pack(64u << 20)));
    const one_processor slow;
    pty_terminal& t = s.start({"--sheet", "--zip", "BIG.HLA"});
    ASSERT_TRUE(t.wait_for(
        [&] {
            for (int row = 1; row <= t.rows(); ++row)
                if (t.text(1, row, 20) == "Packing ZIP file ...") return true;
            return false;
        },
        20000))
        << t.dump();
    t.signal(SIGTERM);
    ASSERT_TRUE(t.wait_exit(10000)) << t.dump();
    EXPECT_EQ(t.exit_signal(), SIGTERM);
    EXPECT_FALSE(file_exists(s.dir().file("BIG.ZIP")));
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
}
