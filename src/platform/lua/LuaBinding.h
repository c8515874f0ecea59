#pragma once
// The class binding: metatables built from the type registry, per machine and per type, on first
// use. Nothing else lists a type's members.
//
// Instances (userdata) of a registered type T:
//   obj.Field, obj.Property          read and write fields and properties (of T and its bases)
//   obj:Method(a, b)                 methods; overloads chosen by the arguments' Lua types, missing
//                                    trailing arguments take the registered defaults
//   obj:Event("+", fn), ("-", fn)    add and remove a handler; the same Lua function removes what
//                                    it added
//   obj(a, ...)                      callables (std::function, Runtime::Delegate): Invoke
//   #list, list[i]                   containers: count and element i (from 0)
// Classes: CS.<full name> is a table of static members, enumeration values (integers) and nested
// types (Outer+Inner as CS.Outer.Inner); calling it constructs: CS.Foo.Bar(1, "x").
// One object pushed twice is one userdata (reference types). An object that opted into liveness
// (engine objects) reads as nil once destroyed: it is pushed as nil, passes to C++ as null,
// compares equal to other destroyed objects, prints as "null", and using its members raises the
// null-reference error. A C++ exception inside any of this becomes a Lua error carrying the
// exception's text and a traceback.

#include <memory>
#include <vector>

#include <lua.hpp>

#include "platform/lua/LuaCore.h"
#include "platform/runtime/TypeRegistry.h"

namespace Lua {

class Core;

class Binding {
public:
    explicit Binding(Core& core);
    ~Binding();

    // Pushes the instance (nil when null or no longer alive).
    void PushObject(lua_State* L, std::shared_ptr<void> instance, const Runtime::TypeInfo& type,
                    Runtime::ScriptAliveFn alive, const void* aliveArg);
    // Pushes the class table of a type.
    void PushClass(lua_State* L, const Runtime::TypeInfo& type);
    // Installs the global "CS".
    void Install(lua_State* L);
    // Makes `method` answer `name` on every instance whose type has no member of that name.
    void AddObjectMethod(lua_State* L, const std::string& name, const ObjectMethod* method);

    struct Instance;
    struct MethodGroup;
    struct Slot;
    // The instance data of the userdata at idx, or null when it is not one of ours.
    static Instance* ToInstance(lua_State* L, int idx);
    // The instance's pointer as `type`; null when it is of another type.
    static void* CastInstance(const Instance& in, const Runtime::TypeInfo& type);
    static bool Alive(const Instance& in);
    static const Runtime::TypeInfo& InstanceType(const Instance& in);
    static const std::shared_ptr<void>& Holder(const Instance& in);
    // The type of the class table at idx, or null when it is no class table.
    static const Runtime::TypeInfo* ClassOf(lua_State* L, int idx);

private:
    void PushMetatable(lua_State* L, const Runtime::TypeInfo& type);
    void BuildMembers(lua_State* L, const Runtime::TypeInfo& type, bool statics);
    Core& core_;
    MethodGroup& NewGroup();
    Slot& NewSlot();
    std::vector<std::unique_ptr<MethodGroup>> groups_;
    std::vector<std::unique_ptr<Slot>> slots_;
};

} // namespace Lua
