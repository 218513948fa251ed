// Threads for work that splits into pieces (Windows: the system's own
// threads, locks and condition variables, whatever thread model the C++
// library was built with).
#include <windows.h>

#include <deque>
#include <vector>

#include "platform/workers.h"

namespace platform {

unsigned processor_count() {
    const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    // A count of 0 is the call's failure; callers still get a usable 1.
    return n > 0 ? unsigned(n) : 1;
}

// One exclusive lock guards queue, finished, next and ending. Threads sleep on work until a job or
// the end comes; waiters sleep on done until their job's flag is set.
struct worker_pool::state {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE work = CONDITION_VARIABLE_INIT, done = CONDITION_VARIABLE_INIT;
    std::deque<std::pair<uint64_t, std::function<void()>>> queue;
    std::vector<bool> finished;
    uint64_t next = 0;
    bool ending = false;
    std::vector<HANDLE> threads;

    void run() {
        AcquireSRWLockExclusive(&lock);
        for (;;) {
            while (!ending && queue.empty()) SleepConditionVariableSRW(&work, &lock, INFINITE, 0);
            // An empty queue here means ending is set, so jobs still queued at the end are run
            // before a thread leaves.
            if (queue.empty()) break;
            auto [n, job] = std::move(queue.front());
            queue.pop_front();
            // The job runs without the lock, so other threads can take jobs meanwhile and the job
            // itself may call submit.
            ReleaseSRWLockExclusive(&lock);
            job();
            AcquireSRWLockExclusive(&lock);
            finished[n] = true;
            // Waiters for different numbers share done, so all must wake and check their own flag.
            WakeAllConditionVariable(&done);
        }
        ReleaseSRWLockExclusive(&lock);
    }
    static DWORD WINAPI start(void* s) {
        static_cast<state*>(s)->run();
        return 0;
    }
};

worker_pool::worker_pool(unsigned threads) : state_(new state) {
    for (unsigned i = 0; i < threads; ++i) {
        HANDLE h = CreateThread(nullptr, 0, state::start, state_.get(), 0, nullptr);
        if (!h) break;  // fewer threads, or none: the waits run the jobs
        state_->threads.push_back(h);
    }
}

worker_pool::~worker_pool() {
    AcquireSRWLockExclusive(&state_->lock);
    state_->ending = true;
    ReleaseSRWLockExclusive(&state_->lock);
    WakeAllConditionVariable(&state_->work);
    for (HANDLE h : state_->threads) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    // Threads leave only once the queue is empty, so jobs remain here only in a pool without
    // threads.
    for (auto& [n, job] : state_->queue) job();
}

uint64_t worker_pool::submit(std::function<void()> job) {
    AcquireSRWLockExclusive(&state_->lock);
    const uint64_t n = state_->next++;
    // Grows under the same lock as next, so a job's number is its index in finished.
    state_->finished.push_back(false);
    state_->queue.emplace_back(n, std::move(job));
    ReleaseSRWLockExclusive(&state_->lock);
    WakeConditionVariable(&state_->work);
    return n;
}

void worker_pool::wait(uint64_t n) {
    AcquireSRWLockExclusive(&state_->lock);
    // A number not yet given out returns at once.
    if (n < state_->next) {
        if (state_->threads.empty()) {
            // Runs jobs from the front up to n: after three submits, wait(2) runs 0, 1 and 2, and
            // a later wait(0) finds its flag set.
            while (!state_->finished[n] && !state_->queue.empty()) {
                auto [m, job] = std::move(state_->queue.front());
                state_->queue.pop_front();
                ReleaseSRWLockExclusive(&state_->lock);
                job();
                AcquireSRWLockExclusive(&state_->lock);
                state_->finished[m] = true;
            }
        } else {
            while (!state_->finished[n]) SleepConditionVariableSRW(&state_->done, &state_->lock, INFINITE, 0);
        }
    }
    ReleaseSRWLockExclusive(&state_->lock);
}

}  // namespace platform
