/*
 * Keeps chains of handlers by group and event name and runs them on dispatch. The methods all work
 * on the one static map from Get. DispatchEvent runs copies made by ChainOf, so handlers may
 * change the map meanwhile.
 */
#include "hostbridge/events/CustomEventListener.h"

#include <algorithm>

namespace Orbina::Modules::EventListener {

namespace {

using Groups = std::map<std::string, std::map<std::string, CustomEventListener::Chain>>;

Groups& Get() {
    static Groups groups;
    return groups;
}

// A copy of the chain of eventType in `group`, or nothing.
std::optional<CustomEventListener::Chain> ChainOf(const char* group, const std::string& eventType) {
    Groups& groups = Get();
    auto g = groups.find(group);
    if (g == groups.end())
        return std::nullopt;
    auto e = g->second.find(eventType);
    if (e == g->second.end())
        return std::nullopt;
    // The copy is needed because a handler may add, remove or clear during the loop, which would
    // invalidate iterators into the stored chain.
    return e->second;
}

} // namespace

void CustomEventListener::AddEventListener(const std::string& eventType, EventHandler eventHandler,
                                           bool isGlobal) {
    if (!eventHandler)
        return;
    Get()[isGlobal ? kGlobal : kLocal][eventType].push_back(std::move(eventHandler));
}

void CustomEventListener::RemoveEventListener(const std::string& eventType, const EventHandler& eventHandler,
                                              bool isGlobal) {
    Groups& groups = Get();
    auto g = groups.find(isGlobal ? kGlobal : kLocal);
    if (g == groups.end())
        return;
    auto e = g->second.find(eventType);
    if (e == g->second.end())
        return;
    if (eventHandler) {
        std::erase(e->second, eventHandler);
        // An emptied chain has to go as well, because HasEventListener tests for the entry and not
        // for handlers: removing A from A, B, A leaves B, and removing B then erases the entry.
        if (!e->second.empty())
            return;
    }
    g->second.erase(e);
}

bool CustomEventListener::HasEventListener(const std::string& eventType) {
    const Groups& groups = Get();
    for (const char* name : {kLocal, kGlobal}) {
        auto g = groups.find(name);
        if (g != groups.end() && g->second.contains(eventType))
            return true;
    }
    return false;
}

void CustomEventListener::DispatchEvent(const std::string& eventType,
                                        const std::optional<std::string>& eventArg) {
    for (const char* group : {kLocal, kGlobal}) {
        // Global is looked up only after the Local handlers ran, so a Global handler added by one
        // of them still runs in this dispatch, while a new Local one waits for the next.
        if (auto chain = ChainOf(group, eventType)) {
            for (const EventHandler& handler : *chain)
                handler(eventArg);
        }
    }
}

void CustomEventListener::Clear(bool isClearAll) {
    Groups& groups = Get();
    if (isClearAll) {
        groups.clear();
        return;
    }
    auto g = groups.find(kLocal);
    if (g != groups.end())
        g->second.clear();
}

const std::map<std::string, std::map<std::string, CustomEventListener::Chain>>&
CustomEventListener::dictGroup() {
    return Get();
}

} // namespace Orbina::Modules::EventListener
