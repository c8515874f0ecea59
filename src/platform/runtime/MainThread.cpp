/*
 * Keeps the main thread's id, its work queue and its frame timers as process-wide state. The
 * pointers are handed out as copies under one mutex; the id is atomic, so IsMainThread takes no
 * lock.
 */
#include "platform/runtime/MainThread.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace Runtime {
namespace {
std::mutex gMutex;
std::shared_ptr<SynchronizationContext> gContext;
std::shared_ptr<FrameTimerSource> gTimers;
std::atomic<std::thread::id> gMainId{};
} // namespace

void MainThread::Set(std::shared_ptr<SynchronizationContext> context) {
    std::lock_guard lock(gMutex);
    // A null context stores the default id, which no running thread has, so IsMainThread then
    // answers false everywhere.
    gMainId.store(context ? std::this_thread::get_id() : std::thread::id{});
    gContext = std::move(context);
}

std::shared_ptr<SynchronizationContext> MainThread::Context() {
    std::lock_guard lock(gMutex);
    return gContext;
}

bool MainThread::IsMainThread() {
    return gMainId.load() == std::this_thread::get_id();
}

void MainThread::Post(std::function<void()> work) {
    // The mutex is already released here, so inline work may itself call Set or Post.
    auto ctx = Context();
    if (ctx) {
        ctx->Post(std::move(work));
    } else {
        work();
    }
}

void MainThread::SetTimerSource(std::shared_ptr<FrameTimerSource> source) {
    std::lock_guard lock(gMutex);
    gTimers = std::move(source);
}

std::shared_ptr<FrameTimerSource> MainThread::TimerSource() {
    std::lock_guard lock(gMutex);
    return gTimers;
}

} // namespace Runtime
