#pragma once
// Named module start-up actions. The launch procedure registers one per module ("DL", "Request");
// a module's facade runs it through InitUtil::CheckInit at the start of every call until one run
// succeeds. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Orbina::App::Util {

class IBootstrapper {
public:
    virtual ~IBootstrapper() = default;
    virtual void Execute() = 0;
};

class Bootstrapper {
public:
    static constexpr int INITIALIZE_EXECUTION_ORDER = -2021;

    // Registers `bootstrapper` under `name` (case-sensitive), replacing any earlier one.
    static void AddBootstrapper(const std::string& name, std::shared_ptr<IBootstrapper> bootstrapper);
    // Runs the bootstrapper registered under `name`: true when it returned, false (and an error
    // log line) when none is registered or it threw.
    static bool Execute(const std::string& name);

private:
    static std::map<std::string, std::shared_ptr<IBootstrapper>>& _dict();
};

class InitUtil {
public:
    // True at once when `initialized` is already set; otherwise runs the module's bootstrapper and
    // keeps its outcome in `initialized`.
    static bool CheckInit(bool& initialized, const std::string& moduleName);

    // Logs an error when a manager field that the module's bootstrapper should have set is still
    // empty.
    template <class P>
    static void CheckNull(const P& object, std::string_view moduleName, std::string_view fieldName) {
        if (!object) {
            LogStillNull(moduleName, fieldName);
        }
    }

private:
    static void LogStillNull(std::string_view moduleName, std::string_view fieldName);
};

} // namespace Orbina::App::Util
