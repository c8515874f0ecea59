/*
 * Keeps bootstrappers by name and runs them on demand. CheckInit runs a module's bootstrapper
 * through Execute until one run succeeds, recording that in the caller's flag. A bootstrapper must
 * be added before its name is executed.
 */
#include "foundation/scheduler/Bootstrapper.h"

#include <exception>
#include <utility>

#include "platform/engine/Debug.h"

namespace Orbina::App::Util {

std::map<std::string, std::shared_ptr<IBootstrapper>>& Bootstrapper::_dict() {
    // Built on first use, so a registration made during static initialization elsewhere finds the
    // map ready.
    static std::map<std::string, std::shared_ptr<IBootstrapper>> dict;
    return dict;
}

void Bootstrapper::AddBootstrapper(const std::string& name, std::shared_ptr<IBootstrapper> bootstrapper) {
    _dict()[name] = std::move(bootstrapper);
}

bool Bootstrapper::Execute(const std::string& name) {
    auto& dict = _dict();
    auto it = dict.find(name);
    if (it == dict.end() || !it->second) {
        Engine::Debug::LogError("无法找到名为" + name + "的bootstrapper!");
        return false;
    }
    // Held here: a bootstrapper may replace its own registration while it runs.
    auto bootstrapper = it->second;
    try {
        bootstrapper->Execute();
        return true;
    } catch (...) {
        Engine::Debug::LogException(std::current_exception());
        return false;
    }
}

bool InitUtil::CheckInit(bool& initialized, const std::string& moduleName) {
    if (initialized) {
        return true;
    }
    // Stays false after a failure, so the next check runs the bootstrapper again.
    initialized = Bootstrapper::Execute(moduleName);
    return initialized;
}

void InitUtil::LogStillNull(std::string_view moduleName, std::string_view fieldName) {
    std::string message(moduleName);
    message += "模块虽已经初始化完毕，但是";
    message += fieldName;
    message += "的值依然是Null，请检查!";
    Engine::Debug::LogError(message);
}

} // namespace Orbina::App::Util
