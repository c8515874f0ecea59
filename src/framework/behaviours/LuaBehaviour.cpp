/*
 * Binds a component to a Lua class: Initialize builds an instance table, runs the script with it
 * as environment, fills in the configured variables, calls the class's newWith and stores its
 * lifecycle functions. That order matters, since the script and newWith both read what was set on
 * the instance before them. The path helpers and the machine lookup are also used by the Lua table
 * extensions.
 */
#include "framework/behaviours/LuaBehaviour.h"

#include <span>
#include <vector>

#include "framework/lua/LunexManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Text.h"

namespace Orbina::Framework::Lunexs::Views {

// Cutting the directory first keeps a dot in a folder name from being taken for an extension:
// "a.b/main" gives "main", and "ui/shop.view.lua" gives "shop.view".
std::string FileNameWithoutExtension(const std::string& path) {
    std::string name = path;
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A missing host, a host without a machine and a disposed machine all end in the same exception,
// so callers may use the result untested.
std::shared_ptr<Lua::LuaEnv> CurrentLuaEnv() {
    auto host = LunexManager::Instance().Lock();
    auto env = host ? host->LuaEnvInstance() : nullptr;
    if (!env || env->IsDisposed())
        throw Runtime::InvalidOperationException("The Lua host has no machine running.");
    return env;
}

// The copy gets its own ScriptReference, so a later SetFilename on one component leaves the
// other's script alone.
LuaBehaviour::LuaBehaviour(const LuaBehaviour& other)
    : TLuaBehaviour<Lua::LuaTable>(other),
      script(other.script ? std::make_shared<ScriptReference>(*other.script) : nullptr),
      variables(other.variables), obVariableses(other.obVariableses) {}

std::string LuaBehaviour::GetLuaPath() const {
    return script ? script->Path() : std::string();
}

std::string LuaBehaviour::GetFileName() const {
    return script ? script->Filename() : std::string();
}

void LuaBehaviour::Initialize() {
    if (!script)
        return;
    auto env = CurrentLuaEnv();
    Lua::LuaTable instance = env->NewTable();
    {
        // Names missing from the instance are looked up in the globals, while assignments stay in
        // the instance, so scripts do not overwrite each other's variables.
        Lua::LuaTable meta = env->NewTable();
        meta.Set("__index", env->Global());
        instance.SetMetaTable(meta);
    }
    scriptEnv = instance;
    auto self = std::static_pointer_cast<LuaBehaviour>(shared_from_this());
    auto go = Owner();
    instance.Set("gameObject", go);
    instance.Set("transform", go ? go->Transform().Lock() : nullptr);
    instance.Set("monoBehaviour", self);
    instance.Set("name", FileNameWithoutExtension(script->Filename()));
    instance.Set("path", script->Filename());

    std::vector<Runtime::Boxed> results;
    // A script given by file name goes through require, with the name passed as the chunk's
    // argument; a text script runs directly.
    if (script->Type() == ScriptReferenceType::Filename) {
        const Runtime::Boxed name(script->Filename());
        results = env->DoString("return (require((...)))", script->Path(), &instance,
                                std::span<const Runtime::Boxed>(&name, 1));
    } else if (script->Text()) {
        results = env->DoString(script->Text()->Text(), script->Path(), &instance);
    }
    // Anything but exactly one result that is a table counts as failure.
    std::shared_ptr<Lua::LuaTable> classTable =
        results.size() == 1 ? results[0].As<Lua::LuaTable>() : nullptr;
    if (!classTable)
        throw Runtime::Exception("error" + script->Filename());
    metatable = *classTable;

    auto inject = [&instance](const std::string& rawName, const Runtime::Boxed& value) {
        const std::string name = Runtime::Text::Trim(rawName);
        if (!name.empty())
            instance.Set(name, value);
    };
    // Names are trimmed and blank ones dropped. The second list is injected later, so it wins on a
    // duplicate name.
    for (const auto& v : variables.variables)
        inject(v.Name(), v.GetValue());
    if (obVariableses.oBVariableses)
        for (const auto& v : *obVariableses.oBVariableses)
            inject(v.Name(), v.GetValue());

    auto newWith = metatable.GetDelegate<void(Lua::LuaTable, Lua::LuaTable)>("newWith");
    if (!newWith)
        throw Runtime::MissingMemberException("The class of " + script->Filename() + " has no newWith.");
    newWith(metatable, instance);

    hander = instance;
    onAwake = metatable.GetDelegate<void(Lua::LuaTable)>("awake");
    onEnable = metatable.GetDelegate<void(Lua::LuaTable)>("onEnable");
    onDisable = metatable.GetDelegate<void(Lua::LuaTable)>("onDisable");
    onStart = metatable.GetDelegate<void(Lua::LuaTable)>("start");
    onDestroy = metatable.GetDelegate<void(Lua::LuaTable)>("onDestroy");
}

void LuaBehaviour::ReSetLua(const std::string& path) {
    if (!script)
        script = std::make_shared<ScriptReference>();
    if (!path.empty())
        script->SetFilename(path);
    TLuaBehaviour<Lua::LuaTable>::ReSetLua(path);
}

// Points variables at the copies listed in the table; references without a copy keep their object.
void LuaBehaviour::RemapReferences(const Engine::RemapTable& table) {
    for (auto& v : variables.variables)
        if (auto copy = table.Find(v.objectValue().get()))
            v.SetobjectValue(copy);
    if (obVariableses.oBVariableses)
        for (auto& v : *obVariableses.oBVariableses) {
            // Edits a local list, so it has to be written back afterwards.
            auto objects = v.objectValues();
            for (auto& o : objects)
                if (auto copy = table.Find(o.get()))
                    o = copy;
            v.SetobjectValues(objects);
        }
}

} // namespace Orbina::Framework::Lunexs::Views
