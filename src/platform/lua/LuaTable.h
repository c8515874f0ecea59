#pragma once
// References to a table or a function of a Lua machine, held from C++. Copies share one
// reference. They do not keep the machine open: once it is closed every operation is an inert
// no-op (reads give the type's empty value). Errors raised by metamethods surface as LuaException.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lua/LuaDelegate.h"
#include "platform/lua/LuaStack.h"
#include "platform/runtime/TypeRegistry.h"

namespace Lua {

class Core;

namespace detail {
// The callable of the value at index 0: a Lua function becomes the direct typed call.
template <class Sig>
struct TypedCallable;
template <class R, class... A>
struct TypedCallable<R(A...)> {
    static std::function<R(A...)> Read(LuaStack& s) {
        if (s.KindAt(0) != Runtime::ScriptValueKind::Function)
            return s.Read<std::function<R(A...)>>(0);
        return LuaCallable<R(A...)>(std::static_pointer_cast<LuaDelegate>(s.ToFunction(0)));
    }
};
} // namespace detail

class LuaRef {
public:
    LuaRef() = default;
    // True while the reference names a value of an open machine.
    bool IsValid() const;
    bool operator==(const LuaRef& other) const { return handle_ == other.handle_; }

    // Internal.
    struct Handle;
    static LuaRef Take(lua_State* L, int index);
    // Pushes the value on L (nil when closed or of another machine); returns whether it did.
    bool PushOn(lua_State* L) const;
    const std::shared_ptr<const Handle>& Get() const { return handle_; }

protected:
    std::shared_ptr<const Handle> handle_;
};

class LuaTable : public LuaRef {
public:
    LuaTable() = default;
    explicit LuaTable(LuaRef r) : LuaRef(std::move(r)) {}

    template <class T>
    T Get(std::string_view key) const {
        T out{};
        Read([](void* k, lua_State* L) { PushKey(L, *static_cast<std::string_view*>(k)); }, &key,
             [](void* o, LuaStack& s) { *static_cast<T*>(o) = s.Read<T>(0); }, &out);
        return out;
    }
    template <class T>
    T Get(std::int64_t index) const {
        T out{};
        Read([](void* k, lua_State* L) { lua_pushinteger(L, *static_cast<std::int64_t*>(k)); }, &index,
             [](void* o, LuaStack& s) { *static_cast<T*>(o) = s.Read<T>(0); }, &out);
        return out;
    }
    template <class T>
    void Set(std::string_view key, const T& value) const {
        Write([](void* k, lua_State* L) { PushKey(L, *static_cast<std::string_view*>(k)); }, &key,
              [](const void* v, LuaStack& s) { s.Push<T>(*static_cast<const T*>(v)); }, &value);
    }
    template <class T>
    void Set(std::int64_t index, const T& value) const {
        Write([](void* k, lua_State* L) { lua_pushinteger(L, *static_cast<std::int64_t*>(k)); }, &index,
              [](const void* v, LuaStack& s) { s.Push<T>(*static_cast<const T*>(v)); }, &value);
    }
    // A field reached through dotted keys ("a.b.c"); the empty value when a step is missing.
    template <class T>
    T GetInPath(std::string_view path) const {
        T out{};
        ReadPath(
            path, [](void* o, LuaStack& s) { *static_cast<T*>(o) = s.Read<T>(0); }, &out);
        return out;
    }
    // Typed delegate of the function in that field (dotted keys allowed); empty when it is not a
    // function. Each delegate is a live callable of the machine until its last copy goes.
    template <class Sig>
    std::function<Sig> GetDelegate(std::string_view path) const {
        std::function<Sig> out;
        if (auto callable = GetCallable<Sig>(path))
            out = std::move(callable);
        return out;
    }
    // The same callable held directly, for a call site that owns it: no std::function hop.
    template <class Sig>
    LuaCallable<Sig> GetCallable(std::string_view path) const {
        LuaCallable<Sig> out;
        ReadPath(
            path,
            [](void* o, LuaStack& s) {
                if (s.KindAt(0) == Runtime::ScriptValueKind::Function)
                    *static_cast<LuaCallable<Sig>*>(o) =
                        LuaCallable<Sig>(std::static_pointer_cast<LuaDelegate>(s.ToFunction(0)));
            },
            &out);
        return out;
    }
    bool ContainsKey(std::string_view key) const;
    // The border (#t) without metamethods; 0 when closed.
    std::int64_t Length() const;
    void SetMetaTable(const LuaTable& metatable) const;

private:
    static void PushKey(lua_State* L, std::string_view k) { lua_pushlstring(L, k.data(), k.size()); }
    void Read(void (*key)(void*, lua_State*), void* keyCtx, void (*read)(void*, LuaStack&),
              void* readCtx) const;
    void Write(void (*key)(void*, lua_State*), void* keyCtx, void (*push)(const void*, LuaStack&),
               const void* valueCtx) const;
    void ReadPath(std::string_view path, void (*read)(void*, LuaStack&), void* readCtx) const;
};

class LuaFunction : public LuaRef {
public:
    LuaFunction() = default;
    explicit LuaFunction(LuaRef r) : LuaRef(std::move(r)) {}

    // Calls the function; its results converted to boxed values. Nothing when closed.
    std::vector<Runtime::Boxed> Call(std::span<const Runtime::Boxed> args = {}) const;
    // A typed delegate of this function (a live callable); empty when closed.
    template <class Sig>
    std::function<Sig> Cast() const {
        std::function<Sig> out;
        Read([](void* o,
                LuaStack& s) { *static_cast<std::function<Sig>*>(o) = detail::TypedCallable<Sig>::Read(s); },
             &out);
        return out;
    }

private:
    void Read(void (*read)(void*, LuaStack&), void* ctx) const;
};

ORBINA_TYPE(LuaTable, "Lua.LuaTable", "orbina_lua") {}
ORBINA_TYPE(LuaFunction, "Lua.LuaFunction", "orbina_lua") {}

} // namespace Lua
