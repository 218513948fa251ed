// Threads for work that splits into pieces (workers.cpp in posix/ and
// win/): the program hands jobs to a few threads of its own and waits for
// each one's end in the order it needs them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// How many processors the program may use now (at least 1).
unsigned processor_count();

// A pool of threads that run the jobs submitted, each once, in the order
// given as threads come free. The pool's end waits for the jobs queued and
// running, then ends its threads. With 0 threads (or when none can be
// started) a job runs inside the wait for it.
class worker_pool {
public:
    explicit worker_pool(unsigned threads);
    ~worker_pool();
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    // Queues a job; gives its number, counting from 0 in the order given.
    uint64_t submit(std::function<void()> job);
    // Returns once job number n has run.
    void wait(uint64_t n);

    struct state;

private:
    std::unique_ptr<state> state_;
};

}  // namespace platform
