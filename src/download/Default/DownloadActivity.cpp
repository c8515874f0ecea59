#include "download/Default/DownloadActivity.h"

#include <atomic>

#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad::Default {

namespace {
std::atomic<std::int32_t>& Counter() {
    static std::atomic<std::int32_t> count{0};
    return count;
}
constexpr std::int64_t kPollMilliseconds = 100;
} // namespace

std::int32_t DownloadActivity::Count() {
    return Counter().load();
}

DownloadActivity::Scope::Scope() {
    Counter().fetch_add(1);
}

DownloadActivity::Scope::~Scope() {
    Counter().fetch_sub(1);
}

Runtime::Task<void> DownloadActivity::PollPause(Runtime::CancellationToken token) {
    if (token.IsCancellationRequested()) {
        co_await Runtime::Task<>::Delay(kPollMilliseconds);
        co_return;
    }
    bool cutShort = false;
    try {
        co_await Runtime::Task<>::Delay(kPollMilliseconds, token);
    } catch (const Runtime::OperationCanceledException&) {
        cutShort = true;
    }
    if (cutShort) {
        // The cancel may have resumed this inline, inside the canceller's own call (a Stop): the
        // caller goes on only from a later frame, after that call has returned.
        co_await Runtime::Task<>::Delay(1);
    }
}

} // namespace Orbina::DownLoad::Default
