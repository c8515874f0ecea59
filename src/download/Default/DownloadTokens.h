#pragma once
// The cancellation state of one download run: an operator source (a stop, a parent queue, a global
// cancel) and a time-out source that only ResetRequestTimeout arms. Shared by the job, its
// downloader and the reading threads; every member is safe from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/runtime/Cancellation.h"

namespace Orbina::DownLoad::Default {

class DownloadTokens : public std::enable_shared_from_this<DownloadTokens> {
public:
    // Request time-out = DL::defaultRequestTimeout() × 1000, cut to an int32.
    DownloadTokens();
    explicit DownloadTokens(std::int32_t requestTimeout);
    // Uses `operatorTokenSrc` (or a new source when null) as the operator source.
    DownloadTokens(std::shared_ptr<Runtime::CancellationTokenSource> operatorTokenSrc,
                   std::int32_t requestTimeout);
    ~DownloadTokens();
    DownloadTokens(const DownloadTokens&) = delete;
    DownloadTokens& operator=(const DownloadTokens&) = delete;

    // Cancels every run whose tokens exist now, as a stop would, and puts a new master source in
    // force for later runs.
    static void CancelAll();

    const Runtime::CancellationToken& OperatorToken() const { return _operatorToken; }
    const Runtime::CancellationToken& TimeoutToken() const { return _timeoutToken; }
    std::int32_t RequestTimeout() const { return _requestTimeout; }
    bool IsCancellationRequested() const;
    // (Re)arms the time-out source to fire that many milliseconds from now (negative: the request
    // time-out). Once fired it stays fired.
    void ResetRequestTimeout(std::int32_t timeoutMilliseconds);
    void Cancel();
    // Whether `t` is the operator source's token: a cancellation carrying it came from a stop.
    bool IsActivelyCancelled(const Runtime::CancellationToken& t) const;
    // Disposed: a cancellation error without token; else the operator's, then the time-out's.
    void ThrowIfCancellationRequested() const;
    // New tokens whose operator source is cancelled with this one's (this object itself once
    // disposed).
    std::shared_ptr<DownloadTokens> GetChild();
    bool IsDisposed() const { return _disposed.load(); }
    void Dispose();

private:
    static std::shared_ptr<Runtime::CancellationTokenSource> Master();

    std::int32_t _requestTimeout;
    std::shared_ptr<Runtime::CancellationTokenSource> _operatorTokenSrc;
    Runtime::CancellationTokenSource _timeoutTokenSrc;
    Runtime::CancellationToken _operatorToken;
    Runtime::CancellationToken _timeoutToken;
    Runtime::CancellationTokenRegistration _masterRegistration;
    std::atomic<bool> _disposed{false};
    std::mutex _disposeMutex;
};

} // namespace Orbina::DownLoad::Default
