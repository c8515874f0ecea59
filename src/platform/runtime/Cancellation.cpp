/*
 * Tokens, registrations and sources are thin handles on one mutex-guarded CancellationState, which
 * holds the cancelled flag, the callback list, the links to parents and the deadline. Cancelling
 * sets the flag first, then unlinks from parents, then drains the callbacks with the lock released
 * around each one. A timed cancel goes from the timer thread to the pool and ends in the same
 * Cancel. A linked source is an ordinary one whose Cancel is registered as a callback on each
 * parent. Sources and tokens own the state; registrations and parent callbacks hold it weakly, so
 * they never prolong its life.
 */
#include "platform/runtime/Cancellation.h"

#include "platform/runtime/Task.h"
#include "platform/runtime/ThreadPool.h"
#include "platform/runtime/WallClockTimer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace Runtime {
namespace detail {

using Clock = WallClockTimer::Clock;

class CancellationState : public std::enable_shared_from_this<CancellationState> {
public:
    enum class AddResult { Added, AlreadyCanceled, Disposed };

    // Lock-free so that it can be polled often. The acquire pairs with the release store in
    // Cancel, so a thread that reads true also sees what the cancelling thread wrote before it.
    bool IsCanceled() const noexcept { return canceled_.load(std::memory_order_acquire); }

    bool IsDisposed() const {
        std::lock_guard lock(mutex_);
        return disposed_;
    }

    // The callback is moved from only when the result is Added; otherwise the caller still holds
    // it intact, and Register relies on that to run it itself. Cancellation is tested before
    // disposal, so a source that is both reports AlreadyCanceled.
    AddResult Add(std::function<void()>& callback, std::uint64_t& id) {
        std::lock_guard lock(mutex_);
        if (canceled_.load(std::memory_order_relaxed)) {
            return AddResult::AlreadyCanceled;
        }
        if (disposed_) {
            return AddResult::Disposed;
        }
        id = nextId_++;
        callbacks_.emplace_back(id, std::move(callback));
        return AddResult::Added;
    }

    void Remove(std::uint64_t id) {
        std::function<void()> removed; // destroyed once the lock is released
        std::unique_lock lock(mutex_);
        auto it = std::find_if(callbacks_.begin(), callbacks_.end(), [&](auto& c) { return c.first == id; });
        if (it != callbacks_.end()) {
            removed = std::move(it->second);
            callbacks_.erase(it);
            lock.unlock();
            return;
        }
        // The callback is no longer listed, so it has finished, was dropped or is running now.
        // Waiting on the running thread itself would deadlock: a linked source cancelled by its
        // parent's callback disposes that very registration from inside it.
        if (runningId_ == id && runningThread_ != std::this_thread::get_id()) {
            callbackDone_.wait(lock, [&] { return runningId_ != id; });
        }
    }

    void Cancel() {
        std::vector<CancellationTokenRegistration> links;
        std::unique_lock lock(mutex_);
        // A second call returns at once, even while the first is still running callbacks. Relaxed
        // loads are enough wherever the mutex is held, because the flag is set under it.
        if (canceled_.load(std::memory_order_relaxed)) {
            return;
        }
        // From here Add refuses new callbacks, so the list can only shrink and the loop below
        // ends.
        canceled_.store(true, std::memory_order_release);
        links.swap(links_);
        DisarmLocked();
        runningThread_ = std::this_thread::get_id();
        lock.unlock();
        // A cancelled source needs its parents no more; leaving their lists keeps them short.
        links.clear();
        // Callbacks are taken one at a time, so that one unregistered meanwhile from another thread
        // never runs after its Dispose returned.
        std::exception_ptr first;
        lock.lock();
        while (!callbacks_.empty()) {
            // Taken from the back, so with ids 1, 2, 3 the order is 3, 2, 1. The id is published
            // before unlocking, so Remove finds the callback either listed or running.
            auto [id, callback] = std::move(callbacks_.back());
            callbacks_.pop_back();
            runningId_ = id;
            lock.unlock();
            try {
                callback();
            } catch (...) {
                // Later exceptions are dropped; a throwing callback does not keep the others from
                // running.
                if (!first) {
                    first = std::current_exception();
                }
            }
            // Destroys the captures outside the lock and before the id is cleared, so a thread
            // waiting in Remove returns only once they are gone too.
            callback = nullptr;
            lock.lock();
            runningId_ = 0;
            callbackDone_.notify_all();
        }
        lock.unlock();
        if (first) {
            std::rethrow_exception(first);
        }
    }

    void CancelAfter(std::int64_t milliseconds) {
        std::lock_guard lock(mutex_);
        if (canceled_.load(std::memory_order_relaxed)) {
            return;
        }
        if (milliseconds == -1) {
            DisarmLocked();
            return;
        }
        // A delay of 0 also goes through the timer and the pool; it does not cancel inside this
        // call.
        const auto due = Clock::now() + std::chrono::milliseconds(milliseconds);
        deadline_ = due;
        // Re-arming to a later deadline (the common case: a time-out pushed back by every chunk
        // received) leaves the scheduled entry alone; when it fires early it schedules the rest.
        if (timerId_ == 0 || due < timerDue_) {
            ScheduleLocked(due);
        }
    }

    void AddLink(CancellationTokenRegistration registration) {
        std::unique_lock lock(mutex_);
        // A cancelled or disposed state has already given up its links, so a late one must be
        // released here. The lock goes first because Dispose takes the parent's mutex and may wait
        // for its callback.
        if (canceled_.load(std::memory_order_relaxed) || disposed_) {
            lock.unlock();
            registration.Dispose();
            return;
        }
        links_.push_back(std::move(registration));
    }

    void Dispose() {
        std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
        std::vector<CancellationTokenRegistration> links;
        {
            std::lock_guard lock(mutex_);
            if (disposed_) {
                return;
            }
            disposed_ = true;
            DisarmLocked();
            links.swap(links_);
            // Once cancellation has begun, the remaining callbacks belong to the loop in Cancel,
            // which still runs them.
            if (!canceled_.load(std::memory_order_relaxed)) {
                callbacks.swap(callbacks_);
            }
        }
        // Released outside the lock: unlinking may wait for a parent's running callback, and the
        // callbacks' captures may do anything when destroyed.
    }

private:
    void DisarmLocked() {
        deadline_.reset();
        if (timerId_ != 0) {
            WallClockTimer::Instance().Cancel(timerId_);
            timerId_ = 0;
        }
    }

    // Needs mutex_ held. The weak capture lets a pending timer entry outlive the state without
    // keeping it alive.
    void ScheduleLocked(Clock::time_point due) {
        auto& timer = WallClockTimer::Instance();
        if (timerId_ != 0) {
            timer.Cancel(timerId_);
        }
        const std::uint64_t generation = ++timerGeneration_;
        timerDue_ = due;
        timerId_ = timer.Schedule(due, [weak = weak_from_this(), generation] {
            if (auto self = weak.lock()) {
                self->OnTimer(generation);
            }
        });
    }

    // On the timer thread: only decides; the cancel itself (user callbacks) runs on the pool.
    void OnTimer(std::uint64_t generation) {
        {
            std::lock_guard lock(mutex_);
            // An entry may already be firing when it is cancelled, and then waits here for the
            // lock. A re-arm shows as a changed generation, a disarm as a zero timerId_, since
            // disarming leaves the generation alone.
            if (generation != timerGeneration_ || timerId_ == 0) {
                return; // superseded by a later arming or a disarm
            }
            timerId_ = 0;
            if (!deadline_ || canceled_.load(std::memory_order_relaxed) || disposed_) {
                return;
            }
            // Armed for second 5 and pushed back to 8, the entry still fires at 5, finds 3 seconds
            // left and schedules itself for 8.
            if (Clock::now() < *deadline_) {
                ScheduleLocked(*deadline_);
                return;
            }
            deadline_.reset();
        }
        auto self = shared_from_this();
        // Owns the state until the pool has run it. No caller is there to receive a callback's
        // exception, so it is reported instead of escaping into the pool or timer thread.
        auto cancel = [self] {
            try {
                self->Cancel();
            } catch (...) {
                ReportUnobservedTaskException(std::current_exception());
            }
        };
        try {
            ThreadPool::Instance().Post(cancel);
        } catch (const InvalidOperationException&) {
            cancel(); // the pool is gone at process exit
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable callbackDone_;
    std::atomic<bool> canceled_{false};
    bool disposed_ = false;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks_;
    std::uint64_t nextId_ = 1;
    // Zero means that no callback is running, which is why ids start at 1. runningThread_ has
    // meaning only while this is nonzero.
    std::uint64_t runningId_ = 0;
    std::thread::id runningThread_;
    std::vector<CancellationTokenRegistration> links_;
    std::optional<Clock::time_point> deadline_;
    WallClockTimer::Id timerId_ = 0;
    // When the scheduled entry fires; meaningful only while timerId_ is nonzero, and possibly
    // earlier than deadline_.
    Clock::time_point timerDue_{};
    std::uint64_t timerGeneration_ = 0;
};

} // namespace detail

namespace {
ObjectDisposedException Disposed() {
    return ObjectDisposedException("The cancellation source is disposed.");
}
} // namespace

// --- CancellationTokenRegistration

CancellationTokenRegistration::CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationTokenRegistration&
CancellationTokenRegistration::operator=(CancellationTokenRegistration&& other) noexcept {
    if (this != &other) {
        // Unregisters the callback held so far, which may wait for it to finish on another thread.
        Dispose();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void CancellationTokenRegistration::Dispose() noexcept {
    if (id_ == 0) {
        return;
    }
    auto state = state_.lock();
    // Cleared before Remove, so a repeated or nested Dispose returns at the top.
    const auto id = std::exchange(id_, 0);
    state_.reset();
    if (state) {
        state->Remove(id);
    }
}

// --- CancellationToken

bool CancellationToken::IsCancellationRequested() const {
    return state_ && state_->IsCanceled();
}

CancellationTokenRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!callback) {
        throw ArgumentNullException("callback");
    }
    if (!state_) {
        return {};
    }
    std::uint64_t id = 0;
    switch (state_->Add(callback, id)) {
    case detail::CancellationState::AddResult::Added:
        return CancellationTokenRegistration(state_, id);
    case detail::CancellationState::AddResult::AlreadyCanceled:
        // Runs with no lock held; what it throws reaches the caller of Register.
        callback();
        return {};
    case detail::CancellationState::AddResult::Disposed:
        break;
    }
    return {};
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) {
        throw OperationCanceledByTokenException("Operation cancelled.", *this);
    }
}

CancellationToken CancellationTokenOf(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    // Rethrowing is the way to learn the type behind an exception_ptr.
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceledByTokenException& e) {
        return e.Token();
    } catch (...) {
        return {};
    }
}

// --- CancellationTokenSource

CancellationTokenSource::CancellationTokenSource() : state_(std::make_shared<detail::CancellationState>()) {}

CancellationTokenSource::~CancellationTokenSource() {
    Dispose();
}

CancellationTokenSource& CancellationTokenSource::operator=(CancellationTokenSource&& other) noexcept {
    if (this != &other) {
        Dispose();
        state_ = std::move(other.state_);
    }
    return *this;
}

CancellationToken CancellationTokenSource::Token() const {
    // A moved-from source has no state and counts as disposed here, as in Cancel and CancelAfter.
    if (!state_ || state_->IsDisposed()) {
        throw Disposed();
    }
    return CancellationToken(state_);
}

// Unlike Token, this does not throw after disposal and keeps reporting an earlier cancellation.
bool CancellationTokenSource::IsCancellationRequested() const {
    return state_ && state_->IsCanceled();
}

void CancellationTokenSource::Cancel() {
    if (!state_ || state_->IsDisposed()) {
        throw Disposed();
    }
    state_->Cancel();
}

void CancellationTokenSource::CancelAfter(std::int64_t milliseconds) {
    if (milliseconds < -1) {
        throw ArgumentOutOfRangeException("millisecondsDelay",
                                          "The value needs to be either -1 (signifying an infinite timeout), "
                                          "0, or a positive integer.");
    }
    if (!state_ || state_->IsDisposed()) {
        throw Disposed();
    }
    state_->CancelAfter(milliseconds);
}

CancellationTokenSource
CancellationTokenSource::CreateLinkedTokenSource(const std::vector<CancellationToken>& tokens) {
    CancellationTokenSource linked;
    // A strong pointer here would let a long-lived parent keep every linked state alive through
    // its callback list.
    std::weak_ptr<detail::CancellationState> weak = linked.state_;
    for (const auto& token : tokens) {
        if (!token.CanBeCanceled()) {
            continue;
        }
        // If the token is already cancelled, the lambda runs inside Register and cancels the
        // linked state at once; AddLink then releases the registrations of the tokens that follow.
        // A token listed twice is harmless, as the second Cancel does nothing.
        auto registration = token.Register([weak] {
            if (auto state = weak.lock()) {
                state->Cancel();
            }
        });
        linked.state_->AddLink(std::move(registration));
    }
    return linked;
}

void CancellationTokenSource::Dispose() {
    if (state_) {
        state_->Dispose();
    }
}

} // namespace Runtime
