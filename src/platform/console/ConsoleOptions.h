#pragma once
// The console's options panel: actions shown as buttons and on-off switches, each under a
// category. Within a category, actions are listed by priority (lower first), then in the order
// added.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/TypeRegistry.h"

namespace Console {

struct ActionOption {
    std::string label;
    std::string category;
    int priority = 0;
    std::string buttonTitle;
    std::function<void()> action;
};

struct BoolOption {
    std::string label;
    std::string category;
    std::function<bool()> get;
    std::function<void(bool)> set;
};

class ConsoleOptions {
public:
    ConsoleOptions() = delete;

    // An action with a label already used in its category replaces that one.
    static void AddAction(ActionOption option);
    static void AddSwitch(BoolOption option);
    // Removes the options of that label in the category; returns whether there was one.
    static bool Remove(const std::string& category, const std::string& label);

    static std::vector<std::string> Categories();
    static std::vector<ActionOption> Actions(const std::string& category);
    static std::vector<BoolOption> Switches(const std::string& category);
    // Sets the title of the action's button; false when there is none of that label.
    static bool SetButtonTitle(const std::string& category, const std::string& label, std::string title);
    // Runs the action; false when there is none of that label.
    static bool Press(const std::string& category, const std::string& label);
    // Flips the switch; false when there is none of that label.
    static bool Toggle(const std::string& category, const std::string& label);
    static void Clear();
};

// The definition scripts get back when they add a button.
ORBINA_TYPE(ActionOption, "Console.ActionOption", "orbina_console") {
    ORBINA_FIELD(label);
    ORBINA_FIELD(category);
    ORBINA_FIELD(priority);
    ORBINA_FIELD(buttonTitle);
}

} // namespace Console
