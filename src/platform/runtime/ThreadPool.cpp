#include "platform/runtime/ThreadPool.h"

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Task.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Runtime {
namespace {
thread_local bool tPoolThread = false;
} // namespace

struct ThreadPool::Core {
    std::mutex mutex;
    std::condition_variable workAvailable;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;

    void Work() {
        tPoolThread = true;
        std::unique_lock lock(mutex);
        while (true) {
            workAvailable.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) {
                break;
            }
            auto work = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            try {
                work();
            } catch (...) {
                detail::ReportUnobservedTaskException(std::current_exception());
            }
            work = nullptr; // release what the work captured outside the lock
            lock.lock();
        }
    }
};

namespace {
struct PoolShutdownAtExit {
    explicit PoolShutdownAtExit(std::function<void()> f) : shutdown(std::move(f)) {}
    ~PoolShutdownAtExit() { shutdown(); }
    std::function<void()> shutdown;
};
} // namespace

ThreadPool& ThreadPool::Instance() {
    // The pool object stays valid for the whole process so that late users (static destructors)
    // get a clean "shut down" error instead of touching a destroyed object.
    static ThreadPool* pool = new ThreadPool();
    static PoolShutdownAtExit guard([] { pool->Shutdown(); });
    return *pool;
}

ThreadPool::ThreadPool() : core_(new Core()) {
    const unsigned count = std::max(2u, std::thread::hardware_concurrency());
    std::lock_guard lock(core_->mutex);
    for (unsigned i = 0; i < count; ++i) {
        core_->threads.emplace_back([core = core_] { core->Work(); });
    }
}

void ThreadPool::Post(std::function<void()> work) {
    if (!work) {
        throw ArgumentNullException("work");
    }
    {
        std::lock_guard lock(core_->mutex);
        if (core_->stopping) {
            throw InvalidOperationException("The thread pool has shut down.");
        }
        core_->queue.push_back(std::move(work));
    }
    core_->workAvailable.notify_one();
}

bool ThreadPool::IsPoolThread() {
    return tPoolThread;
}

void ThreadPool::Shutdown() {
    std::deque<std::function<void()>> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(core_->mutex);
        if (core_->stopping) {
            return;
        }
        core_->stopping = true;
        dropped.swap(core_->queue);
        threads.swap(core_->threads);
    }
    core_->workAvailable.notify_all();
    // Work that is running finishes first; nothing queued starts any more.
    for (auto& thread : threads) {
        if (thread.get_id() != std::this_thread::get_id()) {
            thread.join();
        } else {
            // Exit was called from a pool thread: it cannot wait for itself, so its own thread
            // object is handed back to the core, which the process never frees.
            std::lock_guard lock(core_->mutex);
            core_->threads.push_back(std::move(thread));
        }
    }
    dropped.clear();
}

} // namespace Runtime
