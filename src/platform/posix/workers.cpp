// Threads for work that splits into pieces (POSIX: the C++ library's own).
#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/workers.h"

namespace platform {

unsigned processor_count() {
#if defined(__linux__)
    // The processors this process may run on (taskset, a container's share).
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return unsigned(CPU_COUNT(&allowed));
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const unsigned hardware = std::thread::hardware_concurrency();
    const unsigned n = online > 0 ? unsigned(online) : hardware;
    return n > 0 ? n : 1;
}

struct worker_pool::state {
    std::mutex lock;
    std::condition_variable work, done;
    std::deque<std::pair<uint64_t, std::function<void()>>> queue;
    std::vector<bool> finished;  // by job number
    uint64_t next = 0;
    bool ending = false;
    std::vector<std::thread> threads;

    void run() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            work.wait(hold, [&] { return ending || !queue.empty(); });
            if (queue.empty()) return;
            auto [n, job] = std::move(queue.front());
            queue.pop_front();
            hold.unlock();
            job();
            hold.lock();
            finished[n] = true;
            done.notify_all();
        }
    }
};

worker_pool::worker_pool(unsigned threads) : state_(new state) {
    for (unsigned i = 0; i < threads; ++i) {
        try {
            state_->threads.emplace_back([s = state_.get()] { s->run(); });
        } catch (...) {
            break;  // fewer threads, or none: the waits run the jobs
        }
    }
}

worker_pool::~worker_pool() {
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        state_->ending = true;
    }
    state_->work.notify_all();
    for (std::thread& t : state_->threads) t.join();
    // Jobs no thread took (a pool without threads) run now.
    for (auto& [n, job] : state_->queue) job();
}

uint64_t worker_pool::submit(std::function<void()> job) {
    std::lock_guard<std::mutex> hold(state_->lock);
    const uint64_t n = state_->next++;
    state_->finished.push_back(false);
    state_->queue.emplace_back(n, std::move(job));
    state_->work.notify_one();
    return n;
}

void worker_pool::wait(uint64_t n) {
    std::unique_lock<std::mutex> hold(state_->lock);
    if (n >= state_->next) return;
    if (state_->threads.empty()) {
        // No threads: the queued jobs up to n run here, in order.
        while (!state_->finished[n] && !state_->queue.empty()) {
            auto [m, job] = std::move(state_->queue.front());
            state_->queue.pop_front();
            hold.unlock();
            job();
            hold.lock();
            state_->finished[m] = true;
        }
        return;
    }
    state_->done.wait(hold, [&] { return bool(state_->finished[n]); });
}

}  // namespace platform
