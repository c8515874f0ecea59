#include "platform/runtime/WallClockTimer.h"

#include "platform/runtime/ThreadPool.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace Runtime::detail {

struct WallClockTimer::Core {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::pair<Clock::time_point, Id>, std::function<void()>> entries;
    std::unordered_map<Id, Clock::time_point> dueById;
    Id nextId = 1;
    bool stopping = false;
    std::thread thread;

    void Run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (entries.empty()) {
                changed.wait(lock);
                continue;
            }
            auto first = entries.begin();
            const auto due = first->first.first;
            if (Clock::now() < due) {
                changed.wait_until(lock, due);
                continue;
            }
            auto fire = std::move(first->second);
            dueById.erase(first->first.second);
            entries.erase(first);
            lock.unlock();
            try {
                fire();
            } catch (...) {
                // A dispatcher that cannot hand on its work (the pool is gone at exit) has nowhere to
                // report to; the entry is simply over.
            }
            fire = nullptr;
            lock.lock();
        }
    }
};

namespace {
struct TimerShutdownAtExit {
    explicit TimerShutdownAtExit(std::function<void()> f) : shutdown(std::move(f)) {}
    ~TimerShutdownAtExit() { shutdown(); }
    std::function<void()> shutdown;
};
} // namespace

WallClockTimer& WallClockTimer::Instance() {
    // The pool is made first so that it is shut down after the timer that posts into it.
    ThreadPool::Instance();
    static WallClockTimer* timer = [] {
        auto* t = new WallClockTimer();
        t->core_ = new Core();
        t->core_->thread = std::thread([core = t->core_] { core->Run(); });
        return t;
    }();
    static TimerShutdownAtExit guard([] { timer->Shutdown(); });
    return *timer;
}

WallClockTimer::Id WallClockTimer::Schedule(Clock::time_point due, std::function<void()> fire) {
    std::lock_guard lock(core_->mutex);
    if (core_->stopping) {
        return 0;
    }
    const Id id = core_->nextId++;
    auto [it, inserted] = core_->entries.emplace(std::make_pair(due, id), std::move(fire));
    core_->dueById.emplace(id, due);
    if (it == core_->entries.begin()) {
        core_->changed.notify_one();
    }
    return id;
}

bool WallClockTimer::Cancel(Id id) {
    std::function<void()> removed; // destroyed after the lock is released
    {
        std::lock_guard lock(core_->mutex);
        auto found = core_->dueById.find(id);
        if (found == core_->dueById.end()) {
            return false;
        }
        auto entry = core_->entries.find(std::make_pair(found->second, id));
        removed = std::move(entry->second);
        core_->entries.erase(entry);
        core_->dueById.erase(found);
    }
    return true;
}

void WallClockTimer::Shutdown() {
    std::map<std::pair<Clock::time_point, Id>, std::function<void()>> dropped;
    {
        std::lock_guard lock(core_->mutex);
        if (core_->stopping) {
            return;
        }
        core_->stopping = true;
        dropped.swap(core_->entries);
        core_->dueById.clear();
    }
    core_->changed.notify_all();
    // The timer thread only dispatches (it never runs user code), so it ends promptly.
    core_->thread.join();
}

} // namespace Runtime::detail
