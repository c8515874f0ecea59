/*
 * Cancels a download run from its own stop, its time-out or a process-wide master source that
 * reaches all runs at once. The constructor registers the run's operator source with the current
 * master, CancelAll replaces that master before cancelling it, and Dispose takes the registration
 * away. A stop and a global cancel both end in the operator source, so callers see them as the
 * same thing, while the time-out stays separate.
 */
#include "download/Default/DownloadTokens.h"

#include "download/DL.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad::Default {

namespace {
std::mutex& MasterMutex() {
    static std::mutex mutex;
    return mutex;
}
// Returns a reference to the shared slot itself, so the caller must hold MasterMutex while reading
// or replacing it.
std::shared_ptr<Runtime::CancellationTokenSource>& MasterSlot() {
    static std::shared_ptr<Runtime::CancellationTokenSource> master =
        std::make_shared<Runtime::CancellationTokenSource>();
    return master;
}
} // namespace

std::shared_ptr<Runtime::CancellationTokenSource> DownloadTokens::Master() {
    std::lock_guard lock(MasterMutex());
    return MasterSlot();
}

void DownloadTokens::CancelAll() {
    std::shared_ptr<Runtime::CancellationTokenSource> old;
    {
        std::lock_guard lock(MasterMutex());
        old = MasterSlot();
        MasterSlot() = std::make_shared<Runtime::CancellationTokenSource>();
    }
    // Cancelled after the lock is released, so code that reacts to the cancellation can create new
    // tokens, which call Master() and need the same mutex.
    old->Cancel();
    Engine::Debug::Log("all downloads are cancelled");
}

DownloadTokens::DownloadTokens()
    : DownloadTokens(nullptr, static_cast<std::int32_t>(DL::defaultRequestTimeout() * 1000.0f)) {}

DownloadTokens::DownloadTokens(std::int32_t requestTimeout) : DownloadTokens(nullptr, requestTimeout) {}

DownloadTokens::DownloadTokens(std::shared_ptr<Runtime::CancellationTokenSource> operatorTokenSrc,
                               std::int32_t requestTimeout)
    : _requestTimeout(requestTimeout),
      _operatorTokenSrc(operatorTokenSrc ? std::move(operatorTokenSrc)
                                         : std::make_shared<Runtime::CancellationTokenSource>()),
      _operatorToken(_operatorTokenSrc->Token()), _timeoutToken(_timeoutTokenSrc.Token()) {
    // The callback holds only a weak pointer, so the master does not keep a finished run's source
    // alive.
    std::weak_ptr<Runtime::CancellationTokenSource> weak = _operatorTokenSrc;
    _masterRegistration = Master()->Token().Register([weak] {
        if (auto source = weak.lock()) {
            try {
                source->Cancel();
            } catch (const Runtime::ObjectDisposedException&) {
            }
        }
    });
}

DownloadTokens::~DownloadTokens() {
    Dispose();
}

// Reads only the two tokens, whereas ThrowIfCancellationRequested also throws once the object is
// disposed.
bool DownloadTokens::IsCancellationRequested() const {
    return _operatorToken.IsCancellationRequested() || _timeoutToken.IsCancellationRequested();
}

void DownloadTokens::ResetRequestTimeout(std::int32_t timeoutMilliseconds) {
    if (_disposed.load()) {
        return;
    }
    // Dispose may run on another thread after the check above, so the disposed error is still
    // possible here and means there is nothing left to arm.
    try {
        _timeoutTokenSrc.CancelAfter(timeoutMilliseconds < 0 ? _requestTimeout : timeoutMilliseconds);
    } catch (const Runtime::ObjectDisposedException&) {
    }
}

void DownloadTokens::Cancel() {
    if (_disposed.load()) {
        return;
    }
    try {
        _operatorTokenSrc->Cancel();
    } catch (const Runtime::ObjectDisposedException&) {
    }
}

bool DownloadTokens::IsActivelyCancelled(const Runtime::CancellationToken& t) const {
    return t.CanBeCanceled() && t == _operatorToken;
}

void DownloadTokens::ThrowIfCancellationRequested() const {
    if (_disposed.load()) {
        throw Runtime::OperationCanceledException("Operation cancelled.");
    }
    // The operator comes first, so a run both stopped and timed out reports the stop.
    _operatorToken.ThrowIfCancellationRequested();
    _timeoutToken.ThrowIfCancellationRequested();
}

std::shared_ptr<DownloadTokens> DownloadTokens::GetChild() {
    if (_disposed.load()) {
        return shared_from_this();
    }
    // Linked to the operator token alone: the parent's time-out does not reach the child, which
    // starts with its own unarmed time-out.
    auto linked = std::make_shared<Runtime::CancellationTokenSource>(
        Runtime::CancellationTokenSource::CreateLinkedTokenSource(_operatorToken));
    return std::make_shared<DownloadTokens>(std::move(linked), _requestTimeout);
}

void DownloadTokens::Dispose() {
    // A second caller waits here until the first has finished disposing, then leaves by the flag.
    std::lock_guard lock(_disposeMutex);
    if (_disposed.exchange(true)) {
        return;
    }
    // The class-wide source keeps no registration of a finished run.
    _masterRegistration.Dispose();
    _operatorTokenSrc->Dispose();
    _timeoutTokenSrc.Dispose();
}

} // namespace Orbina::DownLoad::Default
