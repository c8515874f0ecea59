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
    // Run at process exit: queued work is dropped, and every worker is joined once the work it is
    // running has returned (work must not block for ever; the download and HTTP threads that
    // could are owned and stopped by their own objects).
    void Shutdown();

    struct Core;
    Core* core_; // never freed: late callers (static destructors) still reach it through Post
};

} // namespace Runtime
