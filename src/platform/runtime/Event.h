#pragma once
// The multicast event: handlers run in the order they were added; removal is by identity and
// takes the last added of equal handlers; adding and removing are safe from any thread (the list
// is immutable and swapped whole); a raise runs over the list as it was when the raise began and
// allocates nothing; the first handler that throws ends the raise and the exception goes to the
// raiser.
//
// The list pointer is guarded by a mutex held only to copy or replace the pointer: a plain
// shared_ptr under a lock is ordered correctly on every architecture, which libstdc++ 12's
// std::atomic<std::shared_ptr> is not (its load releases its internal lock with relaxed order).
// Adders and removers are serialised by a second mutex, so building the new list never blocks a
// raise.

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/Delegate.h"

namespace Runtime {

template <class... Args>
class Event {
public:
    using Handler = Delegate<void(Args...)>;
    using List = std::vector<Handler>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Add(Handler h) {
        if (!h) {
            return;
        }
        std::shared_ptr<const List> retired; // released after the locks
        std::lock_guard writing(writeMutex_);
        const auto old = Load();
        auto next = std::make_shared<List>(old ? *old : List{});
        next->push_back(std::move(h));
        retired = Exchange(std::move(next));
    }

    // Removes the last added handler equal to h; returns whether one was found.
    bool Remove(const Handler& h) {
        if (!h) {
            return false;
        }
        std::shared_ptr<const List> retired; // released after the locks
        std::lock_guard writing(writeMutex_);
        const auto old = Load();
        if (!old) {
            return false;
        }
        auto it = std::find(old->rbegin(), old->rend(), h);
        if (it == old->rend()) {
            return false;
        }
        std::shared_ptr<const List> next;
        if (old->size() > 1) {
            auto copy = std::make_shared<List>(*old);
            copy->erase(copy->begin() + (old->rend() - it - 1));
            next = std::move(copy);
        }
        retired = Exchange(std::move(next));
        return true;
    }

    void Clear() {
        std::shared_ptr<const List> retired; // released after the locks
        std::lock_guard writing(writeMutex_);
        retired = Exchange(nullptr);
    }

    Event& operator+=(Handler h) {
        Add(std::move(h));
        return *this;
    }
    Event& operator-=(const Handler& h) {
        Remove(h);
        return *this;
    }

    void Raise(Args... args) const {
        const auto snapshot = Load();
        if (!snapshot) {
            return;
        }
        for (const auto& h : *snapshot) {
            h(args...);
        }
    }
    void operator()(Args... args) const { Raise(args...); }

    bool Empty() const {
        const auto snapshot = Load();
        return !snapshot || snapshot->empty();
    }
    std::size_t Count() const {
        const auto snapshot = Load();
        return snapshot ? snapshot->size() : 0;
    }
    // The handlers as they are now (for callers that walk them with rules of their own).
    std::shared_ptr<const List> Snapshot() const { return Load(); }

private:
    std::shared_ptr<const List> Load() const {
        std::lock_guard reading(pointerMutex_);
        return list_;
    }
    // Puts next in place and hands back the list it replaces, for the caller to let go once no lock
    // is held: the handlers' destructors may run any code, even code that adds to this event.
    std::shared_ptr<const List> Exchange(std::shared_ptr<const List> next) {
        std::lock_guard replacing(pointerMutex_);
        list_.swap(next);
        return next;
    }

    std::mutex writeMutex_;
    mutable std::mutex pointerMutex_;
    std::shared_ptr<const List> list_;
};

} // namespace Runtime
