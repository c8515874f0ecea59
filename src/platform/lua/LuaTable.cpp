/*
 * Lets C++ hold Lua tables and functions through registry references and work on them. Table
 * access by key or path runs in small C functions under ProtectedCall, because a metamethod may
 * run script code and raise an error. The methods first go through Open, which yields null once
 * the machine is closed, so they then do nothing or return an empty result. Values cross over as
 * LuaStack views, which the callbacks must use before the stack guard drops the slots.
 */
#include "platform/lua/LuaTable.h"

#include <cstring>

#include "platform/lua/LuaCore.h"

namespace Lua {

// Owns one registry slot. Copies of a LuaRef share the handle, and the last one to go releases the
// slot; holding the core keeps it in existence for that call.
struct LuaRef::Handle {
    Handle(std::shared_ptr<Core> c, int r) : core(std::move(c)), ref(r) {}
    ~Handle() { core->Release(ref); }
    std::shared_ptr<Core> core;
    int ref;
};

namespace {
// Runs as a Lua function with the table in slot 1 and the key in slot 2. lua_gettable replaces the
// key with the value and honours __index.
int GetTable(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}
int SetTable(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}
// (t, "a.b.c"): t.a.b.c, or nil when a step is not a table.
int GetPath(lua_State* L) {
    std::size_t n = 0;
    const char* p = lua_tolstring(L, 2, &n);
    const char* end = p + n;
    lua_pushvalue(L, 1);
    // Each pass replaces the value on top with its field: for "a.b" the first pass turns t into
    // t.a, the second turns that into t.a.b and returns. An empty path is one empty segment and
    // looks up t[""].
    for (;;) {
        const char* dot = static_cast<const char*>(std::memchr(p, '.', static_cast<std::size_t>(end - p)));
        const char* segEnd = dot ? dot : end;
        // Tested before every step, so a string or bound object midway gives nil instead of being
        // indexed through its metatable. The final value may have any type.
        if (lua_type(L, -1) != LUA_TTABLE) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushlstring(L, p, static_cast<std::size_t>(segEnd - p));
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (!dot)
            return 1;
        p = dot + 1;
    }
}
// Begins an access to the referenced value: null when the machine is closed.
Core* Open(const std::shared_ptr<const LuaRef::Handle>& h);
} // namespace

// Copies the value before luaL_ref pops it, so the caller's stack is unchanged. Each call takes a
// registry slot of its own, even for the same value.
LuaRef LuaRef::Take(lua_State* L, int index) {
    Core& c = Core::Of(L);
    lua_pushvalue(L, index);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    LuaRef r;
    r.handle_ = std::make_shared<const Handle>(c.shared_from_this(), ref);
    return r;
}

bool LuaRef::IsValid() const {
    return handle_ && !handle_->core->closed.load();
}

bool LuaRef::PushOn(lua_State* L) const {
    // A slot number has meaning only in its own machine's registry; elsewhere it would name an
    // unrelated value. On false nothing has been pushed.
    if (!IsValid() || &Core::Of(L) != handle_->core.get())
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, handle_->ref);
    return true;
}

namespace {
Core* Open(const std::shared_ptr<const LuaRef::Handle>& h) {
    if (!h || h->core->closed.load())
        return nullptr;
    Core* c = h->core.get();
    // Room for the fixed pushes of the callers: a write needs five slots, for handler, function,
    // table, key and value.
    if (!lua_checkstack(c->L, 8))
        throw Runtime::InvalidOperationException("Lua stack overflow.");
    return c;
}
} // namespace

// The key callback must push exactly one value, as the call is told to take two arguments. On a
// closed machine read is not called, so whatever readCtx points at stays as it was.
void LuaTable::Read(void (*key)(void*, lua_State*), void* keyCtx, void (*read)(void*, LuaStack&),
                    void* readCtx) const {
    Core* c = Open(handle_);
    if (!c)
        return;
    lua_State* L = c->L;
    Entry entry(*c);
    // Declared after entry and so destroyed before it: the stack is cleaned up while the access
    // still lasts.
    StackGuard guard(L);
    int h = PushMessageHandler(L);
    // The call replaces function and arguments with the result, so the result lands in the
    // function's slot, fn.
    int fn = lua_gettop(L) + 1;
    lua_pushcfunction(L, GetTable);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handle_->ref);
    key(keyCtx, L);
    ProtectedCall(L, h, 2, 1);
    LuaStack s(L, fn);
    read(readCtx, s);
}

void LuaTable::Write(void (*key)(void*, lua_State*), void* keyCtx, void (*push)(const void*, LuaStack&),
                     const void* valueCtx) const {
    Core* c = Open(handle_);
    if (!c)
        return;
    lua_State* L = c->L;
    Entry entry(*c);
    StackGuard guard(L);
    int h = PushMessageHandler(L);
    lua_pushcfunction(L, SetTable);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handle_->ref);
    key(keyCtx, L);
    // The base is one above the top, so index 0 is the value about to be pushed. push must add
    // exactly one, or the three arguments would not line up.
    LuaStack s(L, lua_gettop(L) + 1);
    push(valueCtx, s);
    ProtectedCall(L, h, 3, 0);
}

void LuaTable::ReadPath(std::string_view path, void (*read)(void*, LuaStack&), void* readCtx) const {
    Core* c = Open(handle_);
    if (!c)
        return;
    lua_State* L = c->L;
    Entry entry(*c);
    StackGuard guard(L);
    int h = PushMessageHandler(L);
    int fn = lua_gettop(L) + 1;
    lua_pushcfunction(L, GetPath);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handle_->ref);
    lua_pushlstring(L, path.data(), path.size());
    ProtectedCall(L, h, 2, 1);
    LuaStack s(L, fn);
    // A path that leads nowhere still calls read, with nil at index 0.
    read(readCtx, s);
}

bool LuaTable::ContainsKey(std::string_view key) const {
    // Lua does not tell a missing key from a nil value, so presence is judged by the value read.
    return !Get<Runtime::Boxed>(key).IsNull();
}

// The raw length ignores __len and runs no script code, so no protected call is needed. {1, 2, 3}
// gives 3, {a = 1} gives 0.
std::int64_t LuaTable::Length() const {
    Core* c = Open(handle_);
    if (!c)
        return 0;
    StackGuard guard(c->L);
    lua_rawgeti(c->L, LUA_REGISTRYINDEX, handle_->ref);
    return static_cast<std::int64_t>(lua_rawlen(c->L, -1));
}

void LuaTable::SetMetaTable(const LuaTable& metatable) const {
    Core* c = Open(handle_);
    if (!c)
        return;
    lua_State* L = c->L;
    StackGuard guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handle_->ref);
    // For most other types lua_setmetatable would change the metatable shared by all values of
    // that type, so only a table goes on.
    if (lua_type(L, -1) != LUA_TTABLE)
        return;
    // An unusable metatable reference pushes nothing; the nil in its place removes the current
    // metatable.
    if (!metatable.PushOn(L))
        lua_pushnil(L);
    lua_setmetatable(L, -2);
}

std::vector<Runtime::Boxed> LuaFunction::Call(std::span<const Runtime::Boxed> args) const {
    std::vector<Runtime::Boxed> out;
    Core* c = Open(handle_);
    if (!c)
        return out;
    lua_State* L = c->L;
    // Open reserves a fixed amount only, so the argument count is added here along with handler
    // and function.
    if (!lua_checkstack(L, static_cast<int>(args.size()) + 4))
        throw Runtime::InvalidOperationException("Lua stack overflow.");
    Entry entry(*c);
    StackGuard guard(L);
    int h = PushMessageHandler(L);
    int fn = lua_gettop(L) + 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, handle_->ref);
    LuaStack s(L, fn + 1);
    for (const auto& a : args)
        s.PushBoxed(a);
    ProtectedCall(L, h, static_cast<int>(args.size()), LUA_MULTRET);
    // Results start in the function's slot: with fn at 2 and three results the top is 4, and Count
    // gives 4 - 2 + 1 = 3. They are boxed before the guard drops them.
    LuaStack r(L, fn);
    for (int i = 0, n = r.Count(); i < n; ++i)
        out.push_back(r.ToBoxed(i));
    return out;
}

// Does not call the function: index 0 of the view is the function value itself.
void LuaFunction::Read(void (*read)(void*, LuaStack&), void* ctx) const {
    Core* c = Open(handle_);
    if (!c)
        return;
    lua_State* L = c->L;
    Entry entry(*c);
    StackGuard guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handle_->ref);
    LuaStack s(L, lua_gettop(L));
    read(ctx, s);
}

} // namespace Lua
