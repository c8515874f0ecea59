#pragma once
// The process-wide worker pool behind Task::Run, wall-clock delays and timed cancellations.
// A fixed number of threads (the hardware concurrency, at least two) drain one FIFO queue.

#include <functional>

namespace Runtime {

class ThreadPool {
public:
    static ThreadPool& Instance();

    // Queues `work` to run on a pool thread. An exception escaping `work` goes to the unobserved
    // task exception handler; it never takes the worker down. Throws InvalidOperationException once
    // the pool has shut down at process exit.
    void Post(std::function<void()> work);

    // Whether the calling thread is one of the pool's workers.
    static bool IsPoolThread();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

private:
    ThreadPool();
    // Run at process exit: queued work is dropped, running work gets a short grace period to end,
    // and workers still busy after it are left behind (detached) so that exit never hangs.
    void Shutdown();

    struct Core;
    Core* core_; // never freed: detached workers may still touch it while the process exits
};

} // namespace Runtime
