#include "framework/lua/LuaUpdater.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/lua/LuaException.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::Lunexs {

namespace {

template <class F>
void Guarded(const char* prefix, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Engine::Debug::LogError(LuaUpdater::ErrorText(prefix, e));
    }
}

} // namespace

std::string LuaUpdater::ErrorText(const std::string& prefix, const std::exception& error) {
    std::string message;
    std::string stackTrace;
    if (const auto* lua = dynamic_cast<const Lua::LuaException*>(&error)) {
        message = lua->Message();
        stackTrace = lua->StackTrace();
    } else if (const auto* runtime = dynamic_cast<const Runtime::Exception*>(&error)) {
        message = runtime->Message();
    } else {
        message = error.what();
    }
    std::string out = prefix;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == ':' && i + 1 < message.size() && message[i + 1] == ' ') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(message[i]);
        }
    }
    out += "\n";
    out += stackTrace;
    return out;
}

void LuaUpdater::OnInit(const std::shared_ptr<Lua::LuaEnv>& luaEnv) {
    if (!luaEnv || luaEnv->IsDisposed()) {
        OnDispose();
        return;
    }
    luaUpdate = luaEnv->GetDelegate<void(float, float)>("Update");
    luaLateUpdate = luaEnv->GetDelegate<void()>("LateUpdate");
    luaFixedUpdate = luaEnv->GetDelegate<void(float)>("FixedUpdate");
}

void LuaUpdater::OnDispose() {
    luaUpdate = nullptr;
    luaLateUpdate = nullptr;
    luaFixedUpdate = nullptr;
}

void LuaUpdater::FixedUpdate() {
    // A copy: the script may replace the callables while it runs.
    if (auto fn = luaFixedUpdate)
        Guarded("luaFixedUpdate err : ", [&] { fn(Engine::Time::FixedDeltaTime()); });
}

void LuaUpdater::Update() {
    if (auto fn = luaUpdate)
        Guarded("luaUpdate err : ",
                [&] { fn(Engine::Time::DeltaTime(), Engine::Time::UnscaledDeltaTime()); });
}

void LuaUpdater::LateUpdate() {
    if (auto fn = luaLateUpdate)
        Guarded("luaLateUpdate err : ", [&] { fn(); });
}

} // namespace Orbina::Framework::Lunexs
