#pragma once
// The per-object listener lists of the engine-event relays. A raise calls the listeners from
// first to last, skips empty entries, and logs a listener's error with the engine's exception log
// and goes on. The list is not copied for a raise: a listener that adds or removes a listener of
// the same event while it is being raised ends the raise once it returns (the listeners after it
// are not called this time; the change stays) with an InvalidOperationException to the caller.
// Main thread only.

#include <cstdint>
#include <vector>

#include "platform/runtime/Boxed.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Lunexs {

template <class... A>
class TSimpleEvent {
public:
    using Listener = Runtime::Delegate<void(A...)>;

    void AddListener(const Listener& listener) {
        _listeners.push_back(listener);
        ++version_;
    }
    // Removes the first equal entry; nothing when there is none.
    void RemoveListener(const Listener& listener) {
        for (auto it = _listeners.begin(); it != _listeners.end(); ++it)
            if (*it == listener) {
                _listeners.erase(it);
                ++version_;
                return;
            }
    }
    void RemoveAllListeners() {
        _listeners.clear();
        ++version_;
    }
    void Trigger(A... args);
    const std::vector<Listener>& Listeners() const { return _listeners; }
    int Count() const { return static_cast<int>(_listeners.size()); }

private:
    std::vector<Listener> _listeners;
    std::uint64_t version_ = 0;
};

// Logs a listener's error and throws the error of a list changed during its raise.
namespace detail {
void LogListenerError();
[[noreturn]] void ThrowChangedDuringRaise();
} // namespace detail

template <class... A>
void TSimpleEvent<A...>::Trigger(A... args) {
    const std::uint64_t version = version_;
    for (std::size_t i = 0; i < _listeners.size(); ++i) {
        if (!_listeners[i])
            continue;
        // The listener stays alive for its own call even when it removes itself.
        const Listener listener = _listeners[i];
        try {
            listener(args...);
        } catch (...) {
            detail::LogListenerError();
        }
        if (version_ != version)
            detail::ThrowChangedDuringRaise();
    }
}

using SimpleEvent = TSimpleEvent<>;
// The listeners take one argument of any kind.
using SimpleEvent1 = TSimpleEvent<Runtime::Boxed>;

ORBINA_TYPE(SimpleEvent, "Orbina.Framework.Lunexs.SimpleEvent", "orbina_framework_behaviours") {
    using E = SimpleEvent;
    t.Method<&E::AddListener>("AddListener");
    t.Method<&E::RemoveListener>("RemoveListener");
    t.Method<&E::RemoveAllListeners>("RemoveAllListeners");
    t.Method<&E::Trigger>("Trigger");
    t.Property<&E::Count>("Count");
}
ORBINA_TYPE(SimpleEvent1, "Orbina.Framework.Lunexs.SimpleEvent1", "orbina_framework_behaviours") {
    using E = SimpleEvent1;
    t.Method<&E::AddListener>("AddListener");
    t.Method<&E::RemoveListener>("RemoveListener");
    t.Method<&E::RemoveAllListeners>("RemoveAllListeners");
    t.Method<&E::Trigger>("Trigger");
    t.Property<&E::Count>("Count");
}

} // namespace Orbina::Framework::Lunexs
