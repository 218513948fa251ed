#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/workers.h"

// Every job runs once, whatever the number of threads (none: inside the
// waits); a wait returns only once its job ran; the pool's end waits for
// the jobs nobody waited for.
TEST(WorkerPool, EveryJobRunsOnceAndAWaitSeesItsJobDone) {
    for (unsigned threads : {0u, 1u, 4u}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> runs(200);
        std::atomic<int> ended{0};
        {
            platform::worker_pool pool(threads);
            std::vector<uint64_t> jobs;
            for (size_t i = 0; i < runs.size(); ++i)
                jobs.push_back(pool.submit([&runs, &ended, i] {
                    runs[i] += 1;
                    ended += 1;
                }));
            for (size_t i = 0; i < jobs.size(); i += 2) {
                EXPECT_EQ(jobs[i], i);
                pool.wait(jobs[i]);
                EXPECT_EQ(runs[i], 1);
            }
        }
        EXPECT_EQ(ended, int(runs.size()));
        for (const auto& r : runs) EXPECT_EQ(r, 1);
    }
    EXPECT_GE(platform::processor_count(), 1u);
}
