#pragma once
// A Lua function held from C++ as a callable (a live callable of its machine until the last copy
// goes), and the typed callable that C++ code gets for it. The typed call pushes its arguments and
// reads its result straight on the Lua stack: it is the path of per-frame calls (Update), so it
// takes no boxing, no callback through a function pointer and no virtual call.

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/lua/LuaCore.h"
#include "platform/lua/LuaStack.h"
#include "platform/runtime/Exceptions.h"

namespace Lua {

class LuaDelegate final : public Runtime::ScriptFunction {
public:
    LuaDelegate(std::shared_ptr<Core> core, int ref, const void* fn) : core_(std::move(core)), ref_(ref) {
        key_.target = core_.get();
        static_assert(sizeof(fn) <= sizeof(key_.method));
        std::memcpy(key_.method.data(), &fn, sizeof(fn));
        core_->liveDelegates.fetch_add(1);
    }
    ~LuaDelegate() override {
        core_->Release(ref_);
        core_->DelegateGone();
    }

    bool Call(int argc, void (*push)(void*, Runtime::ScriptStack&), void* pushContext,
              void (*read)(void*, Runtime::ScriptStack&), void* readContext) override {
        return Invoke(
            argc, [&](LuaStack& s) { push ? push(pushContext, s) : void(); }, read ? 1 : 0,
            [&](LuaStack& r) { read ? read(readContext, r) : void(); });
    }
    Runtime::DelegateKey Key() const override { return key_; }

    // Calls the function: `push(LuaStack&)` pushes the `argc` arguments, `read(LuaStack&)` reads
    // the `results` (0 or 1) results from index 0. A script error is thrown as LuaException, the
    // stack as it was. False, calling nothing, once the machine is closed (or closing, running
    // its finalizers).
    template <class Push, class Read>
    bool Invoke(int argc, Push&& push, int results, Read&& read) {
        Core& c = *core_;
        if (c.closing.load(std::memory_order_relaxed))
            return false;
        lua_State* L = c.L;
        // LUA_MINSTACK free slots are always there; only long argument lists need more.
        if (argc > LUA_MINSTACK - 4 && !lua_checkstack(L, argc + 4))
            throw Runtime::InvalidOperationException("Lua stack overflow.");
        BorrowedEntry entry(c);
        if constexpr (noexcept(push(std::declval<LuaStack&>()))) {
            // The per-frame case: called from outside any Lua frame, with arguments that cannot
            // fail to push and no result. A failed call leaves its error where the function was.
            if (results == 0 && HasMessageHandler(L)) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
                LuaStack s(L, 0); // pushes only
                push(s);
                if (lua_pcall(L, argc, 0, 1) != LUA_OK)
                    ThrowCallError(L, lua_gettop(L));
                return true;
            }
        }
        const int top = lua_gettop(L);
        const int handler = PushMessageHandler(L);
        const int fn = handler == 1 ? top + 1 : top + 2;
        try {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
            LuaStack s(L, fn + 1);
            push(s);
            ProtectedCallAt(L, handler, fn, argc, results);
            if (results > 0) {
                LuaStack r(L, fn);
                read(r);
            }
        } catch (...) {
            lua_settop(L, top);
            throw;
        }
        if (results > 0 || handler != 1)
            lua_settop(L, top);
        return true;
    }

private:
    std::shared_ptr<Core> core_;
    int ref_;
    Runtime::DelegateKey key_;
};

// A Lua function as a typed callable, empty when there was none; copies share the function.
// std::function holds one for the callers of GetDelegate; a call site that owns its callable (the
// frame loop's Update) holds it directly and saves std::function's indirect call.
template <class Sig>
class LuaCallable;

template <class R, class... A>
class LuaCallable<R(A...)> {
public:
    LuaCallable() = default;
    LuaCallable(std::nullptr_t) {}
    explicit LuaCallable(std::shared_ptr<LuaDelegate> fn) : fn_(std::move(fn)) {}

    explicit operator bool() const { return fn_ != nullptr; }
    bool operator==(std::nullptr_t) const { return fn_ == nullptr; }

    R operator()(A... a) const {
        if (!fn_)
            throw Runtime::InvalidOperationException("The script function is missing.");
        auto push = [&](LuaStack& s) noexcept(kPlainArguments) {
            (s.Push<std::remove_cvref_t<A>>(a), ...);
        };
        if constexpr (std::is_void_v<R>) {
            fn_->Invoke(static_cast<int>(sizeof...(A)), push, 0, [](LuaStack&) {});
        } else {
            using V = std::remove_cvref_t<R>;
            std::optional<V> result;
            fn_->Invoke(static_cast<int>(sizeof...(A)), push, 1,
                        [&](LuaStack& r) { result.emplace(r.Read<V>(0)); });
            if (result)
                return std::move(*result);
            if constexpr (std::is_default_constructible_v<V>)
                return V{};
            else
                throw Runtime::InvalidOperationException("The script function gave no result.");
        }
    }

private:
    // Numbers, booleans and enumerations push without allocating and cannot throw.
    static constexpr bool kPlainArguments =
        ((std::is_arithmetic_v<std::remove_cvref_t<A>> || std::is_enum_v<std::remove_cvref_t<A>>)&&...);

    std::shared_ptr<LuaDelegate> fn_;
};

} // namespace Lua
