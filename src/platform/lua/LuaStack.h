#pragma once
// Runtime::ScriptStack over a Lua stack: index 0 is the Lua stack slot `base`. Reads convert Lua
// values to C++ values with the registry's typed traits; pushes go on top. Used by the binding's
// thunks (inside Lua calls) and by C++ code reading tables and results (inside an Entry).

#include <lua.hpp>

#include "platform/runtime/TypeRegistry.h"

namespace Lua {

class Core;

class LuaStack final : public Runtime::ScriptStack {
public:
    LuaStack(lua_State* L, int base) : L_(L), base_(base) {}

    int Count() override { return lua_gettop(L_) - base_ + 1; }
    Runtime::ScriptValueKind KindAt(int i) override;
    bool ToBool(int i) override { return lua_toboolean(L_, base_ + i) != 0; }
    std::int64_t ToInteger(int i) override;
    double ToNumber(int i) override;
    std::string_view ToString(int i) override;
    std::shared_ptr<void> ToInstance(int i, const Runtime::TypeInfo& type) override;
    int MatchInstance(int i, const Runtime::TypeInfo& type) override;
    std::shared_ptr<Runtime::ScriptFunction> ToFunction(int i) override;
    Runtime::Boxed ToBoxed(int i) override;
    const Runtime::TypeInfo* ToClass(int i) override;

    void PushNil() override { lua_pushnil(L_); }
    void PushBool(bool v) override { lua_pushboolean(L_, v ? 1 : 0); }
    void PushInteger(std::int64_t v) override { lua_pushinteger(L_, static_cast<lua_Integer>(v)); }
    void PushNumber(double v) override { lua_pushnumber(L_, v); }
    void PushString(std::string_view v) override { lua_pushlstring(L_, v.data(), v.size()); }
    void PushInstance(std::shared_ptr<void> instance, const Runtime::TypeInfo& type,
                      Runtime::ScriptAliveFn alive, const void* aliveArg) override;
    void PushBoxed(const Runtime::Boxed& v) override;
    void PushClass(const Runtime::TypeInfo& type) override;

    // Reads or pushes a C++ value with its typed traits.
    template <class T>
    T Read(int i) {
        return Runtime::ScriptTraits<T>::Read(*this, i);
    }
    template <class T>
    void Push(const T& v) {
        Runtime::ScriptTraits<T>::Push(*this, v);
    }

private:
    lua_State* L_;
    int base_;
};

} // namespace Lua
