#pragma once
// Cooperative cancellation: a source that cancels (at once, or after a deadline that may be re-armed
// from any thread), the tokens it hands out, and callback registrations on those tokens. The state
// is shared, so a token stays safe to use after its source is gone.

#include "platform/runtime/Exceptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Runtime {

namespace detail {
class CancellationState;
}

// One callback registered on a token. Destroying or disposing it unregisters the callback; when the
// callback is running on another thread at that moment, Dispose waits until it has returned, so what
// the callback uses may be released right after. Disposing from inside the callback itself is fine.
class [[nodiscard]] CancellationTokenRegistration {
public:
    CancellationTokenRegistration() = default;
    ~CancellationTokenRegistration() { Dispose(); }
    CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration& operator=(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration(const CancellationTokenRegistration&) = delete;
    CancellationTokenRegistration& operator=(const CancellationTokenRegistration&) = delete;

    void Dispose() noexcept;

private:
    friend class CancellationToken;
    CancellationTokenRegistration(std::weak_ptr<detail::CancellationState> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}

    std::weak_ptr<detail::CancellationState> state_;
    std::uint64_t id_ = 0;
};

class CancellationToken {
public:
    // The token that is never cancelled.
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const;
    // False only for None(): no source stands behind it.
    bool CanBeCanceled() const { return state_ != nullptr; }

    // Registers `callback` to run on the thread that cancels, most recently registered first. When
    // cancellation has already happened it runs at once, on this thread, and the registration is
    // empty. On a disposed, uncancelled source the callback will never run and is not kept.
    CancellationTokenRegistration Register(std::function<void()> callback) const;

    // Throws OperationCanceledByTokenException ("Operation cancelled.") carrying this token.
    void ThrowIfCancellationRequested() const;

    // Tokens are equal when they come from the same source (all None() tokens are equal).
    friend bool operator==(const CancellationToken&, const CancellationToken&) = default;

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::CancellationState> state_;
};

// The operation-cancelled error raised for a token; it remembers the token so that a catcher can
// tell which source cancelled (a stop or a time-out, say). Its type name is the plain
// operation-cancelled one.
class OperationCanceledByTokenException : public OperationCanceledException {
public:
    OperationCanceledByTokenException(std::string message, CancellationToken token)
        : OperationCanceledException(std::move(message)), token_(std::move(token)) {}
    const CancellationToken& Token() const { return token_; }

private:
    CancellationToken token_;
};

// The token an error carries: the token of an OperationCanceledByTokenException, None() otherwise.
CancellationToken CancellationTokenOf(const std::exception_ptr& error);

class CancellationTokenSource {
public:
    CancellationTokenSource();
    // Destroying a source disposes it (see Dispose); its tokens keep their current state.
    ~CancellationTokenSource();
    CancellationTokenSource(CancellationTokenSource&& other) noexcept = default;
    CancellationTokenSource& operator=(CancellationTokenSource&& other) noexcept;
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;

    // Throws ObjectDisposedException once disposed.
    CancellationToken Token() const;
    bool IsCancellationRequested() const;

    // Cancels and runs the registered callbacks on this thread, most recently registered first.
    // Every callback runs; the first exception one of them threw is rethrown afterwards. A second
    // Cancel does nothing. Throws ObjectDisposedException once disposed.
    void Cancel();

    // (Re)arms the source to cancel `milliseconds` from now, from any thread: each call replaces the
    // previous deadline (earlier or later). -1 disarms it. Does nothing once cancelled. The timed
    // cancel runs its callbacks on a pool thread. Throws ArgumentOutOfRangeException below -1 and
    // ObjectDisposedException once disposed.
    void CancelAfter(std::int64_t milliseconds);

    // A source that is cancelled when any of `tokens` is (at once when one already is). Disposing it
    // unlinks it from them.
    static CancellationTokenSource CreateLinkedTokenSource(const std::vector<CancellationToken>& tokens);
    template <class... Tokens>
    requires(std::is_convertible_v<const Tokens&, CancellationToken>&&...) static CancellationTokenSource
        CreateLinkedTokenSource(const Tokens&... tokens) {
        return CreateLinkedTokenSource(std::vector<CancellationToken>{CancellationToken(tokens)...});
    }

    // Stops the cancel-after timer, unlinks from parent tokens and drops callbacks that have not run.
    // Does not cancel. Safe to call more than once.
    void Dispose();

private:
    std::shared_ptr<detail::CancellationState> state_;
};

} // namespace Runtime
