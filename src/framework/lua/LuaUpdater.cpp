/*
 * Drives a Lua machine's per-frame functions from the engine's callbacks. OnInit fetches the
 * callables, the three callbacks pass them to Call, and Call logs errors and counts nesting depth.
 * That count lets a script replace or drop the callables from inside its own call: the old ones
 * are parked in replaced_ and released when the outermost call returns.
 */
#include "framework/lua/LuaUpdater.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/lua/LuaException.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::Lunexs {

// Only a Lua error brings a stack trace; for other errors the text ends after the message's line
// feed. "main.lua:12: bad value" becomes "main.lua:12", a line feed, then "bad value": the first
// colon stays because no space follows it.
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

// A null or disposed machine empties the callables, so the callbacks do nothing until a later
// OnInit succeeds.
void LuaUpdater::OnInit(const std::shared_ptr<Lua::LuaEnv>& luaEnv) {
    if (!luaEnv || luaEnv->IsDisposed()) {
        OnDispose();
        return;
    }
    // Must come before the assignments, which would otherwise release the function that may be
    // running right now.
    KeepWhileCalling();
    luaUpdate = luaEnv->GetCallable<void(float, float)>("Update");
    luaLateUpdate = luaEnv->GetCallable<void()>("LateUpdate");
    luaFixedUpdate = luaEnv->GetCallable<void(float)>("FixedUpdate");
}

void LuaUpdater::OnDispose() {
    KeepWhileCalling();
    luaUpdate = nullptr;
    luaLateUpdate = nullptr;
    luaFixedUpdate = nullptr;
}

// Outside a call nothing is parked and the old callables are released at once. If a running Update
// restarts twice, two sets wait in replaced_.
void LuaUpdater::KeepWhileCalling() {
    if (calling_ > 0 && (luaUpdate || luaLateUpdate || luaFixedUpdate))
        replaced_.push_back({std::move(luaUpdate), std::move(luaLateUpdate), std::move(luaFixedUpdate)});
}

template <class F, class... A>
void LuaUpdater::Call(const char* prefix, const F& fn, A... args) {
    // The destructor lowers the count even when something other than a std::exception escapes. In
    // a nested call it goes from 2 to 1 and releases nothing.
    struct Calling {
        LuaUpdater& self;
        explicit Calling(LuaUpdater& u) : self(u) { ++self.calling_; }
        ~Calling() {
            // The swap empties replaced_ before the old callables are destroyed, so code triggered
            // by their destruction finds the member already empty.
            if (--self.calling_ == 0 && !self.replaced_.empty())
                std::vector<Callables>().swap(self.replaced_);
        }
    } calling(*this);
    try {
        fn(args...);
    } catch (const std::exception& e) {
        Engine::Debug::LogError(ErrorText(prefix, e));
    }
}

void LuaUpdater::FixedUpdate() {
    if (luaFixedUpdate)
        Call("luaFixedUpdate err : ", luaFixedUpdate, Engine::Time::FixedDeltaTime());
}

void LuaUpdater::Update() {
    if (luaUpdate)
        Call("luaUpdate err : ", luaUpdate, Engine::Time::DeltaTime(), Engine::Time::UnscaledDeltaTime());
}

void LuaUpdater::LateUpdate() {
    if (luaLateUpdate)
        Call("luaLateUpdate err : ", luaLateUpdate);
}

} // namespace Orbina::Framework::Lunexs
