#pragma once
// CustomEventListener: the static, string-keyed event bus on which host callbacks and sub-app
// events are re-broadcast. Each event name has a chain of handlers in the "Local" group and one in
// the "Global" group; a dispatch runs the Local chain, then the Global chain, each in the order the
// handlers were added (a handler added twice runs twice). A handler that throws ends the dispatch
// and the exception reaches the dispatcher. A handler may add or remove handlers while it runs:
// each group runs the chain as it was when the dispatch reached that group.
//
// The argument is optional text: a dispatch without one passes none (null for scripts), which
// handlers can tell from the empty text.
//
// Main thread only.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Delegate.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::EventListener {

enum class CustomEventMsg : int {
    DebugInfo = 0,
};

ORBINA_TYPE(CustomEventMsg, "Orbina.Modules.EventListener.CustomEventMsg", "orbina_hostbridge") {
    ORBINA_ENUM_VALUE(DebugInfo);
}

class CustomEventListener {
public:
    CustomEventListener() = delete;

    using EventHandler = Runtime::Delegate<void(const std::optional<std::string>&)>;

    static constexpr const char* kLocal = "Local";
    static constexpr const char* kGlobal = "Global";

    // Appends the handler (an empty handler is ignored) to the chain of eventType in the Global
    // group when isGlobal, else in the Local group.
    static void AddEventListener(const std::string& eventType, EventHandler eventHandler,
                                 bool isGlobal = false);
    // With a handler: removes every occurrence of it (and the entry once empty); without one: the
    // whole entry. Missing groups and entries are ignored.
    static void RemoveEventListener(const std::string& eventType, const EventHandler& eventHandler = nullptr,
                                    bool isGlobal = false);
    // True when either group has an entry for eventType.
    static bool HasEventListener(const std::string& eventType);
    static void DispatchEvent(const std::string& eventType,
                              const std::optional<std::string>& eventArg = std::nullopt);
    // true: removes both groups; false: empties the Local group only.
    static void Clear(bool isClearAll = false);

    // The groups as they stand (group name -> event name -> chain); for inspection.
    using Chain = std::vector<EventHandler>;
    static const std::map<std::string, std::map<std::string, Chain>>& dictGroup();
};

ORBINA_TYPE(CustomEventListener, "Orbina.Modules.EventListener.CustomEventListener", "orbina_hostbridge") {
    using C = CustomEventListener;
    t.Method<&C::AddEventListener>("AddEventListener").Defaults({Runtime::Boxed(false)});
    t.Method<&C::RemoveEventListener>("RemoveEventListener")
        .Defaults({Runtime::Boxed(), Runtime::Boxed(false)});
    t.Method<&C::HasEventListener>("HasEventListener");
    t.Method<&C::DispatchEvent>("DispatchEvent").Defaults({Runtime::Boxed()});
    t.Method<&C::Clear>("Clear").Defaults({Runtime::Boxed(false)});
}

} // namespace Orbina::Modules::EventListener
