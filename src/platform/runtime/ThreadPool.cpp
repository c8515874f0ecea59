#include "platform/runtime/ThreadPool.h"

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Task.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Runtime {
namespace {
thread_local bool tPoolThread = false;
constexpr auto kShutdownGrace = std::chrono::seconds(2);
} // namespace

struct ThreadPool::Core {
    std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable workerExited;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
    std::vector<bool> exited; // per thread, under mutex

    void Work(std::size_t index) {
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
        exited[index] = true;
        workerExited.notify_all();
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
    core_->exited.assign(count, false);
    for (unsigned i = 0; i < count; ++i) {
        core_->threads.emplace_back([core = core_, i] { core->Work(i); });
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
    std::vector<bool> exited;
    {
        std::unique_lock lock(core_->mutex);
        if (core_->stopping) {
            return;
        }
        core_->stopping = true;
        dropped.swap(core_->queue);
        core_->workAvailable.notify_all();
        core_->workerExited.wait_for(lock, kShutdownGrace, [&] {
            return std::all_of(core_->exited.begin(), core_->exited.end(), [](bool e) { return e; });
        });
        threads.swap(core_->threads);
        exited = core_->exited;
    }
    for (std::size_t i = 0; i < threads.size(); ++i) {
        if (exited[i]) {
            threads[i].join();
        } else {
            threads[i].detach();
        }
    }
    dropped.clear();
}

} // namespace Runtime
