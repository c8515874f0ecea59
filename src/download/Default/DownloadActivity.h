#pragma once
// The download work in flight: job runs, downloader runs, connection watchers and reading
// threads. Zero means nothing of the module waits on a frame, a thread or a transfer any more, so
// the engine may go: whoever ends the engine first cancels every download
// (DownloadTokens::CancelAll) and steps frames until Count() reads zero. Safe from any thread.
//
// Also the one pause of the module's 100 ms polls, cut short by a cancellation so that stopped
// work winds down within a frame or two instead of a poll period.

#include <cstdint>

#include "platform/runtime/Cancellation.h"
#include "platform/runtime/Task.h"

namespace Orbina::DownLoad::Default {

class DownloadActivity {
public:
    DownloadActivity() = delete;

    static std::int32_t Count();

    // Counts one piece of work while alive.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Waits 100 ms, or less once `token` is cancelled; never fails. An already cancelled token
    // still waits the whole period, so a poll loop that has yet to notice can never spin.
    static Runtime::Task<void> PollPause(Runtime::CancellationToken token);
};

} // namespace Orbina::DownLoad::Default
