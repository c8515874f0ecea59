#pragma once
// Components whose behaviour is a Lua script. The component runs its script in a private
// environment table (falling back to the globals), takes the class table the script returns,
// injects the view variables set on it, lets the class set up the instance ("newWith") and then
// forwards its life steps to the class's "awake", "onEnable", "start", "onDisable" and
// "onDestroy", each called with the handle (the environment table for LuaBehaviour).
//
// A script that does not return exactly one table, or that fails while it runs, while a variable
// is injected or in "newWith", fails the awake step with an error (the engine logs it); the
// instance then has no callables. A failing life-step function leaves its step with the error,
// and the flags set after the call stay unset. Module and script names travel to Lua as values,
// never as source text. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "framework/behaviours/ScriptReference.h"
#include "framework/behaviours/Variables.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/addressables/ComponentFactory.h"
#include "platform/lua/LuaEnv.h"
#include "platform/lua/LuaTable.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Lunexs::Views {

class ILuaExtendable {
public:
    virtual ~ILuaExtendable() = default;
    virtual Lua::LuaTable GetLuaTable() const = 0;
    virtual void Initialize() = 0;
    virtual std::string GetLuaPath() const = 0;
};

// The Lua host's machine, where instances are built; InvalidOperationException when there is none.
std::shared_ptr<Lua::LuaEnv> CurrentLuaEnv();
// The last element of a path (slash or backslash separated) without its last extension.
std::string FileNameWithoutExtension(const std::string& path);

template <class T>
class TLuaBehaviour : public Engine::Behaviour, public ILuaExtendable {
public:
    using Step = std::function<void(T)>;

    Step onAwake, onEnable, onDisable, onStart, onDestroy;
    Lua::LuaTable scriptEnv;
    Lua::LuaTable metatable;
    T hander{};
    bool isAwake = false;
    bool isStar = false;
    bool isEnableStar = false;

    TLuaBehaviour() = default;
    // A copy has its own instance to build: nothing of the original's Lua state comes along.
    TLuaBehaviour(const TLuaBehaviour& other) : Engine::Behaviour(other), ILuaExtendable(other) {}

    virtual Lua::LuaTable ScriptEnv() const { return scriptEnv; }
    virtual void SetScriptEnv(const Lua::LuaTable& env) { scriptEnv = env; }
    Lua::LuaTable GetLuaTable() const override { return scriptEnv; }
    void Initialize() override {}
    std::string GetLuaPath() const override { return {}; }
    virtual std::string GetFileName() const { return {}; }

    // Tears down the instance built so far (disable when active, then destroy) and builds a new
    // one: awake, then enable and start when the object is active, else start is owed to the next
    // enable.
    virtual void ReSetLua(const std::string& path) {
        (void)path;
        auto go = Owner();
        const bool active = go && go->ActiveInHierarchy();
        if (metatable.IsValid()) {
            if (active)
                OnDisable();
            OnDestroy();
        }
        isAwake = false;
        isStar = false;
        Awake();
        if (active) {
            OnEnable();
            Start();
        } else {
            isEnableStar = true;
        }
    }

    void Awake() override {
        if (isAwake)
            return;
        Initialize();
        if (onAwake)
            onAwake(hander);
        isAwake = true;
    }
    void OnEnable() override {
        if (onEnable)
            onEnable(hander);
        if (isEnableStar)
            Start();
        isEnableStar = false;
    }
    void Start() override {
        if (isStar)
            return;
        if (onStart)
            onStart(hander);
        isStar = true;
    }
    void OnDisable() override {
        if (onDisable)
            onDisable(hander);
    }
    void OnDestroy() override {
        if (onDestroy)
            onDestroy(hander);
        onAwake = onEnable = onDisable = onStart = onDestroy = nullptr;
        metatable = Lua::LuaTable();
        scriptEnv = Lua::LuaTable();
    }
};

class LuaBehaviour : public TLuaBehaviour<Lua::LuaTable> {
public:
    std::shared_ptr<ScriptReference> script;
    VariableArray variables;
    OBVariableses obVariableses;

    LuaBehaviour() = default;
    // The copy gets its own script reference, so that ReSetLua on it leaves the original alone.
    LuaBehaviour(const LuaBehaviour& other);

    void Initialize() override;
    std::string GetLuaPath() const override;
    std::string GetFileName() const override;
    // Gives the component a script reference when it has none and, with a path, makes the path
    // the reference's file name; then rebuilds the instance.
    void ReSetLua(const std::string& path) override;
    void RemapReferences(const Engine::RemapTable& table) override;
};

using LuaTableBehaviour = TLuaBehaviour<Lua::LuaTable>;

ORBINA_TYPE(LuaTableBehaviour, "Orbina.Framework.Lunexs.Views.TLuaBehaviour`1[Lua.LuaTable]",
            "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    t.Abstract();
    using B = LuaTableBehaviour;
    t.Property<&B::ScriptEnv, &B::SetScriptEnv>("ScriptEnv");
    ORBINA_METHOD(GetLuaTable);
    ORBINA_METHOD(GetLuaPath);
    ORBINA_METHOD(GetFileName);
    ORBINA_METHOD(ReSetLua);
}

ORBINA_TYPE(LuaBehaviour, "Orbina.Framework.Lunexs.Views.LuaBehaviour", "orbina_framework_behaviours") {
    t.Base<LuaTableBehaviour>();
    ORBINA_FIELD(script);
    ORBINA_FIELD(variables);
    ORBINA_FIELD(obVariableses);
    ORBINA_METHOD(Initialize);
    ORBINA_METHOD(ReSetLua);
    ORBINA_METHOD(GetLuaPath);
    ORBINA_METHOD(GetFileName);
}
// Scene and prefab descriptions may carry it with its script and variables.
ORBINA_DESCRIBABLE_COMPONENT(LuaBehaviour, "Orbina.Framework.Lunexs.Views.LuaBehaviour");

} // namespace Orbina::Framework::Lunexs::Views
