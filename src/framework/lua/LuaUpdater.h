#pragma once
// Calls the global Lua functions "Update" (delta time, unscaled delta time), "LateUpdate" and
// "FixedUpdate" (fixed step length) of the machine it was given, each call guarded by itself: an
// error is logged through the engine's error log and the function is called again next time.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/lua/LuaEnv.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Lunexs {

class LuaUpdater : public Engine::Behaviour {
public:
    // Reads the three global functions of the machine (each empty when missing).
    void OnInit(const std::shared_ptr<Lua::LuaEnv>& luaEnv);
    void Restart(const std::shared_ptr<Lua::LuaEnv>& luaEnv) { OnInit(luaEnv); }
    // Empties the three callables (they no longer keep their machine open).
    void OnDispose();

    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override { OnDispose(); }

    // "luaUpdate err : " + the message with every ": " made a line feed + "\n" + the stack trace.
    static std::string ErrorText(const std::string& prefix, const std::exception& error);

    Lua::LuaCallable<void(float, float)> luaUpdate;
    Lua::LuaCallable<void()> luaLateUpdate;
    Lua::LuaCallable<void(float)> luaFixedUpdate;

private:
    struct Callables {
        Lua::LuaCallable<void(float, float)> update;
        Lua::LuaCallable<void()> lateUpdate;
        Lua::LuaCallable<void(float)> fixedUpdate;
    };
    // Calls one of the three, guarded; what OnInit or OnDispose replaced meanwhile goes when the
    // outermost call ends.
    template <class F, class... A>
    void Call(const char* prefix, const F& fn, A... args);
    // Before the three are replaced: a script may restart or dispose the updater from inside its
    // own Update, and the function being called (with its machine) must outlive its call, without
    // a copy of the callable on every frame.
    void KeepWhileCalling();

    int calling_ = 0;
    std::vector<Callables> replaced_;
};

ORBINA_TYPE(LuaUpdater, "Orbina.Framework.Lunexs.LuaUpdater", "orbina_framework_lua") {
    ORBINA_METHOD(OnDispose);
}

} // namespace Orbina::Framework::Lunexs
