#pragma once
// A long-running engine operation (scene loads, addressable loads, web requests) that code can
// poll (IsDone, Progress), be told about (Completed) or wait on from a routine (co_yield it). The
// operation itself decides when it is done; the flags are atomic so it may finish on any thread.

#include <atomic>

#include "platform/runtime/Event.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

class AsyncOperation {
public:
    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;
    virtual ~AsyncOperation() = default;

    virtual bool IsDone() const { return done_.load(std::memory_order_acquire); }
    // 0 to 1; 1 once done.
    virtual float Progress() const { return progress_.load(std::memory_order_acquire); }

    // Whether a loaded scene may become active as soon as it is ready (true by default).
    bool AllowSceneActivation() const { return allowSceneActivation_.load(std::memory_order_acquire); }
    void SetAllowSceneActivation(bool allow) {
        allowSceneActivation_.store(allow, std::memory_order_release);
    }

    // Raised once, on the thread that finishes the operation, after IsDone() has become true.
    Runtime::Event<AsyncOperation&>& Completed() { return completed_; }

protected:
    // Marks the operation done (progress 1) and raises Completed; later calls do nothing.
    void SetDone();
    void SetProgress(float progress) { progress_.store(progress, std::memory_order_release); }

private:
    std::atomic<bool> done_{false};
    std::atomic<float> progress_{0.0f};
    std::atomic<bool> allowSceneActivation_{true};
    Runtime::Event<AsyncOperation&> completed_;
};

// Operations reach scripts as what they can poll.
ORBINA_TYPE(AsyncOperation, "Vireo.AsyncOperation", "Vireo.CoreModule") {
    t.Property<&AsyncOperation::IsDone>("isDone");
    t.Property<&AsyncOperation::Progress>("progress");
}

} // namespace Engine
