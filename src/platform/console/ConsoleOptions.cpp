/*
 * Keeps the debug console's actions and switches in two process-wide lists and looks them up by
 * category and label. Adding, removing, pressing and toggling work on the stored entries, while
 * the listing methods return copies that callers may keep or change freely.
 */
#include "platform/console/ConsoleOptions.h"

#include <algorithm>

namespace Console {
namespace {

struct Options {
    std::vector<ActionOption> actions;
    std::vector<BoolOption> switches;
};

// Built on first use, so options can be registered during static initialisation of other sources.
Options& State() {
    static Options options;
    return options;
}

// Category and label together form the key, and the match is exact; the same label may appear in
// two categories.
template <class T>
auto Find(std::vector<T>& list, const std::string& category, const std::string& label) {
    return std::find_if(list.begin(), list.end(),
                        [&](const T& o) { return o.category == category && o.label == label; });
}

} // namespace

void ConsoleOptions::AddAction(ActionOption option) {
    auto& list = State().actions;
    // Adding an existing key replaces the entry where it stands, so it keeps its place in the list
    // and no duplicate arises.
    if (auto it = Find(list, option.category, option.label); it != list.end()) {
        *it = std::move(option);
        return;
    }
    list.push_back(std::move(option));
}

void ConsoleOptions::AddSwitch(BoolOption option) {
    auto& list = State().switches;
    if (auto it = Find(list, option.category, option.label); it != list.end()) {
        *it = std::move(option);
        return;
    }
    list.push_back(std::move(option));
}

// An action and a switch may share a key; both are then removed.
bool ConsoleOptions::Remove(const std::string& category, const std::string& label) {
    bool removed = false;
    auto& actions = State().actions;
    if (auto it = Find(actions, category, label); it != actions.end()) {
        actions.erase(it);
        removed = true;
    }
    auto& switches = State().switches;
    if (auto it = Find(switches, category, label); it != switches.end()) {
        switches.erase(it);
        removed = true;
    }
    return removed;
}

// Each category appears once, in order of first use, with those of the actions ahead of those
// found only among switches.
std::vector<std::string> ConsoleOptions::Categories() {
    std::vector<std::string> names;
    auto add = [&](const std::string& c) {
        if (std::find(names.begin(), names.end(), c) == names.end()) {
            names.push_back(c);
        }
    };
    for (const auto& a : State().actions) {
        add(a.category);
    }
    for (const auto& s : State().switches) {
        add(s.category);
    }
    return names;
}

std::vector<ActionOption> ConsoleOptions::Actions(const std::string& category) {
    std::vector<ActionOption> found;
    for (const auto& a : State().actions) {
        if (a.category == category) {
            found.push_back(a);
        }
    }
    // Lower priorities come first, and the stable sort keeps equal ones in the order added: A(2),
    // B(1), C(1) becomes B, C, A.
    std::stable_sort(found.begin(), found.end(),
                     [](const ActionOption& a, const ActionOption& b) { return a.priority < b.priority; });
    return found;
}

std::vector<BoolOption> ConsoleOptions::Switches(const std::string& category) {
    std::vector<BoolOption> found;
    for (const auto& s : State().switches) {
        if (s.category == category) {
            found.push_back(s);
        }
    }
    return found;
}

bool ConsoleOptions::SetButtonTitle(const std::string& category, const std::string& label,
                                    std::string title) {
    auto& list = State().actions;
    auto it = Find(list, category, label);
    if (it == list.end()) {
        return false;
    }
    it->buttonTitle = std::move(title);
    return true;
}

// The result tells whether the action was found, so an entry with an empty callback still gives
// true.
bool ConsoleOptions::Press(const std::string& category, const std::string& label) {
    auto& list = State().actions;
    auto it = Find(list, category, label);
    if (it == list.end()) {
        return false;
    }
    const auto action = it->action; // the action may change the options
    if (action) {
        action();
    }
    return true;
}

bool ConsoleOptions::Toggle(const std::string& category, const std::string& label) {
    auto& list = State().switches;
    auto it = Find(list, category, label);
    if (it == list.end()) {
        return false;
    }
    // Copied whole for the same reason as in Press: set may add or remove options and leave the
    // iterator invalid.
    const auto option = *it;
    // A switch lacking either callback is left alone, yet counts as found.
    if (option.get && option.set) {
        option.set(!option.get());
    }
    return true;
}

void ConsoleOptions::Clear() {
    State() = Options{};
}

} // namespace Console
