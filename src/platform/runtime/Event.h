#pragma once
// The multicast event: handlers run in the order they were added; removal is by identity and
// takes the last added of equal handlers; adding and removing are safe from any thread (the list
// is immutable and swapped atomically); a raise runs over the list as it was when the raise began
// and allocates nothing; the first handler that throws ends the raise and the exception goes to
// the raiser.

#include <algorithm>
#include <atomic>
#include <memory>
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
        auto old = list_.load();
        for (;;) {
            auto next = std::make_shared<List>(old ? *old : List{});
            next->push_back(h);
            if (list_.compare_exchange_weak(old, std::shared_ptr<const List>(std::move(next)))) {
                return;
            }
        }
    }

    // Removes the last added handler equal to h; returns whether one was found.
    bool Remove(const Handler& h) {
        if (!h) {
            return false;
        }
        auto old = list_.load();
        for (;;) {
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
            if (list_.compare_exchange_weak(old, next)) {
                return true;
            }
        }
    }

    void Clear() { list_.store(nullptr); }

    Event& operator+=(Handler h) {
        Add(std::move(h));
        return *this;
    }
    Event& operator-=(const Handler& h) {
        Remove(h);
        return *this;
    }

    void Raise(Args... args) const {
        auto snapshot = list_.load();
        if (!snapshot) {
            return;
        }
        for (const auto& h : *snapshot) {
            h(args...);
        }
    }
    void operator()(Args... args) const { Raise(args...); }

    bool Empty() const {
        auto snapshot = list_.load();
        return !snapshot || snapshot->empty();
    }
    std::size_t Count() const {
        auto snapshot = list_.load();
        return snapshot ? snapshot->size() : 0;
    }
    // The handlers as they are now (for callers that walk them with rules of their own).
    std::shared_ptr<const List> Snapshot() const { return list_.load(); }

private:
    std::atomic<std::shared_ptr<const List>> list_;
};

} // namespace Runtime
