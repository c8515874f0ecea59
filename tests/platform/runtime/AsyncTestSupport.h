#pragma once
// Stand-ins for the engine's main thread and frame timers, so task tests can drive them by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/runtime/MainThread.h"
#include "platform/runtime/Task.h"

namespace AsyncTest {

// A main-thread queue that the test drains itself.
class ManualMainThread : public Runtime::SynchronizationContext {
public:
    void Post(std::function<void()> work) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
            ++posted_;
        }
        changed_.notify_all();
    }

    // Runs queued work on the calling thread until `done` holds. The limit only keeps a broken
    // build from hanging the suite; nothing here measures time.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait_until(
                        lock,
                        std::min(giveUp, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
                        [&] { return !queue_.empty(); })) {
                    if (std::chrono::steady_clock::now() >= giveUp) {
                        return done();
                    }
                    continue;
                }
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
        return true;
    }

    int Posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    int posted_ = 0;
};

// Frame timers on a clock the test advances; due timers fire (in due order) during Advance.
class FakeFrameTimers : public Runtime::FrameTimerSource {
public:
    explicit FakeFrameTimers(double start = 0) : now_(start) {}

    double Now() const override { return now_; }
    void Schedule(double due, std::function<void()> fire) override {
        scheduled_.emplace_back(due, std::move(fire));
        dues.push_back(due);
    }

    void Advance(double seconds) {
        now_ += seconds;
        std::stable_sort(scheduled_.begin(), scheduled_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        while (!scheduled_.empty() && scheduled_.front().first <= now_) {
            auto fire = std::move(scheduled_.front().second);
            scheduled_.erase(scheduled_.begin());
            fire();
        }
    }

    std::vector<double> dues; // every due time ever scheduled

private:
    double now_;
    std::vector<std::pair<double, std::function<void()>>> scheduled_;
};

// Leaves the process-wide hooks as it found them.
class AsyncFixture : public ::testing::Test {
protected:
    void TearDown() override {
        Runtime::MainThread::SetTimerSource(nullptr);
        Runtime::MainThread::Set(nullptr);
        Runtime::SetUnobservedTaskExceptionHandler({});
    }
};

} // namespace AsyncTest
