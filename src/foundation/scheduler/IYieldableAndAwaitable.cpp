#include "foundation/scheduler/IYieldableAndAwaitable.h"

#include <utility>

namespace Orbina::App::Util {

namespace {

// Shared by the Complete handler and the awaiter's second look; whichever claims it first runs
// the continuation, the other does nothing.
struct RunOnce {
    explicit RunOnce(std::function<void()> fn) : continuation(std::move(fn)) {}
    bool Claim() { return !claimed.exchange(true, std::memory_order_acq_rel); }

    std::atomic<bool> claimed{false};
    std::function<void()> continuation;
};

} // namespace

bool GeneralAwaiter::SubscribeOnce(const std::shared_ptr<IYieldableAndAwaitable>& yaa,
                                   std::function<void()> continuation) {
    auto once = std::make_shared<RunOnce>(std::move(continuation));
    IYieldableAndAwaitable::Handler handler([once] {
        if (once->Claim()) {
            // Moved out: the operation may keep its handlers, the continuation's captures go now.
            auto run = std::move(once->continuation);
            run();
        }
    });
    yaa->AddComplete(handler);
    // Completed between the first look and the subscription: Complete may have been raised before
    // the handler was in, so look again.
    if (yaa->IsDone() && once->Claim()) {
        yaa->RemoveComplete(handler);
        return true;
    }
    return false;
}

void GeneralAwaiter::OnCompleted(std::function<void()> continuation) {
    // Locals only: once the handler is in, another thread may run the continuation, which may end
    // the awaiter's owner.
    auto yaa = _yaa;
    if (!yaa || yaa->IsDone()) {
        if (continuation) {
            continuation();
        }
        return;
    }
    if (!continuation) {
        return;
    }
    auto inlineRun = continuation;
    if (SubscribeOnce(yaa, std::move(continuation))) {
        inlineRun();
    }
}

bool GeneralAwaiter::await_suspend(std::coroutine_handle<> handle) {
    // This awaiter lives in the coroutine frame, which the Complete handler may resume (and end)
    // on another thread as soon as it is subscribed; nothing of `this` is touched after that.
    auto yaa = _yaa;
    return !SubscribeOnce(yaa, [handle] { handle.resume(); });
}

} // namespace Orbina::App::Util
