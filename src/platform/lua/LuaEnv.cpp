/*
 * Builds a Lua machine, runs chunks on it and lets it go. The constructor ties the state to its
 * Core, narrows require, installs the sandbox and CS, and leaves the message handler in slot 1,
 * where DoString looks for it; Require is DoString with a fixed one-line chunk. Entry marks calls
 * in progress, so the destructor and Dispose only ask for closing, and a machine busy with a
 * script closes when its outermost call ends. After closing, methods that go through Checked
 * throw, while Tick and FullGc do nothing and Global and NewTable give an empty table.
 */
#include "platform/lua/LuaEnv.h"

#include "platform/lua/LuaBinding.h"
#include "platform/runtime/Exceptions.h"

namespace Lua {

namespace {

// require's searcher for the custom loaders: asks them in order with a fresh copy of the name.
int Searcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    Core& c = Core::Of(L);
    int found = 0; // 0 none, 1 found, -1 a loader threw
    {
        // Raising a Lua error may jump past destructors, so the C++ locals live and die in this
        // block; only `found` and the Core's members carry the outcome out of it.
        try {
            for (const CustomLoader& loader : c.loaders) {
                std::string path(name);
                if (auto bytes = loader(path)) {
                    c.loadBytes = std::move(*bytes);
                    // Kept in the machine's own string, whose room serves every later require.
                    c.loadName.assign(1, '@').append(path);
                    found = 1;
                    break;
                }
            }
        } catch (...) {
            CaptureError();
            found = -1;
        }
    }
    if (found < 0)
        return RaiseCaptured(L);
    if (found == 0) {
        lua_pushfstring(L, "no custom loader answered for '%s'", name);
        return 1;
    }
    const char* chunkName = c.loadName.c_str();
    // Mode "t" refuses precompiled chunks. The leading '@' tells Lua that the chunk name is a file
    // name; + 1 drops it where the bare path is wanted.
    if (luaL_loadbufferx(L, reinterpret_cast<const char*>(c.loadBytes.data()), c.loadBytes.size(), chunkName,
                         "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from '%s':\n\t%s", name, chunkName + 1,
                          lua_tostring(L, -1));
    lua_pushstring(L, chunkName + 1);
    c.loadBytes.clear();
    return 2;
}

Core& Checked(const std::shared_ptr<Core>& core) {
    if (core->closed.load())
        throw Runtime::InvalidOperationException("The Lua machine is disposed.");
    return *core;
}

} // namespace

LuaEnv::LuaEnv() : core_(std::make_shared<Core>()) {
    lua_State* L = luaL_newstate();
    if (!L)
        throw Runtime::InvalidOperationException("Cannot create a Lua machine.");
    core_->L = L;
    Core::Opened();
    *static_cast<Core**>(lua_getextraspace(L)) = core_.get();
    core_->binding = std::make_unique<Binding>(*core_);
    luaL_openlibs(L);

    // require: the preload searcher and the custom loaders only; no native libraries.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    lua_createtable(L, 2, 0);
    lua_rawgeti(L, -2, 1);
    lua_rawseti(L, -2, 1);
    lua_pushcfunction(L, Searcher);
    lua_rawseti(L, -2, 2);
    // The stack holds package, the old list and the new list, so -3 is package: require keeps the
    // preload searcher first and asks Searcher second.
    lua_setfield(L, -3, "searchers");
    lua_pop(L, 1);
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pop(L, 1);

    Sandbox::Install(L);
    core_->binding->Install(L);
    // Comes last because it empties the stack before placing the handler.
    InstallMessageHandler(L);
}

LuaEnv::~LuaEnv() {
    core_->closeWhenFree.store(true);
    if (!core_->closed.load() && core_->depth == 0) {
        // This scope's end brings depth back to 0 with closeWhenFree set, so it already calls
        // TryClose; a further call after closing has begun returns at once.
        Entry e(*core_);
        lua_gc(core_->L, LUA_GCCOLLECT);
        core_->ReleasePending();
    }
    core_->TryClose();
}

void LuaEnv::AddObjectMethod(const std::string& name, ObjectMethod method) {
    Core& c = Checked(core_);
    StackGuard guard(c.L);
    c.objectMethods.push_back(std::make_unique<ObjectMethod>(std::move(method)));
    c.binding->AddObjectMethod(c.L, name, c.objectMethods.back().get());
}

void LuaEnv::AddWritableRoot(const std::string& folder) {
    if (!folder.empty())
        Checked(core_).roots.writable.push_back(folder);
}

void LuaEnv::AddReadOnlyRoot(const std::string& folder) {
    if (!folder.empty())
        Checked(core_).roots.readOnly.push_back(folder);
}

int LuaEnv::OpenMachineCount() {
    return Core::OpenCount();
}

void LuaEnv::AddLoader(CustomLoader loader) {
    Checked(core_).loaders.push_back(std::move(loader));
}

void LuaEnv::AddBuildin(const std::string& name, lua_CFunction open) {
    lua_State* L = Checked(core_).L;
    StackGuard guard(L);
    // The preload searcher comes first, so a module added here wins over the custom loaders;
    // `open` runs when the module is first required.
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, open);
    lua_setfield(L, -2, name.c_str());
}

std::vector<Runtime::Boxed> LuaEnv::DoString(std::string_view chunk, const std::string& chunkName,
                                             const LuaTable* env, std::span<const Runtime::Boxed> args) {
    Core& c = Checked(core_);
    lua_State* L = c.L;
    // The chunk may drop this machine (a script restarting the host); Entry keeps its state.
    if (!lua_checkstack(L, static_cast<int>(args.size()) + 4))
        throw Runtime::InvalidOperationException("Lua stack overflow.");
    Entry entry(c);
    // Declared after entry, so the stack is restored before entry's end may close the machine.
    StackGuard guard(L);
    c.ReleasePending();
    int h = PushMessageHandler(L);
    // With only the handler on the stack, h is 1 and fn is 2. Inside a thunk whose frame holds
    // three values the handler is pushed, giving h 4 and fn 5.
    int fn = lua_gettop(L) + 1;
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), chunkName.c_str(), "t") != LUA_OK) {
        std::string message = lua_tostring(L, -1);
        throw LuaException(std::move(message), std::string());
    }
    if (env) {
        if (!env->PushOn(L))
            throw Runtime::ArgumentException("The environment is not a table of this machine.", "env");
        // Upvalue 1 of a freshly loaded chunk is _ENV, so this chunk's globals resolve in env
        // while other chunks keep theirs.
        lua_setupvalue(L, -2, 1);
    }
    LuaStack s(L, fn + 1);
    for (const auto& a : args)
        s.PushBoxed(a);
    ProtectedCall(L, h, static_cast<int>(args.size()), LUA_MULTRET);
    std::vector<Runtime::Boxed> out;
    // The results take the function's place: with fn 2, three results sit in slots 2 to 4.
    LuaStack r(L, fn);
    for (int i = 0, n = r.Count(); i < n; ++i)
        out.push_back(r.ToBoxed(i));
    return out;
}

std::vector<Runtime::Boxed> LuaEnv::Require(const std::string& moduleName, const std::string& chunkName) {
    Runtime::Boxed name(moduleName);
    // The name travels as an argument, so quotes in it cannot break the chunk.
    return DoString("return require((...))", chunkName, nullptr, std::span<const Runtime::Boxed>(&name, 1));
}

void LuaEnv::Tick() {
    Core& c = *core_;
    if (c.closed.load())
        return;
    Entry entry(c);
    c.ReleasePending();
    lua_gc(c.L, LUA_GCSTEP, 0);
}

void LuaEnv::FullGc() {
    Core& c = *core_;
    if (c.closed.load())
        return;
    Entry entry(c);
    // The first pass runs finalizers, the second can free the objects they belonged to.
    lua_gc(c.L, LUA_GCCOLLECT);
    lua_gc(c.L, LUA_GCCOLLECT);
    c.ReleasePending();
}

LuaTable LuaEnv::Global() const {
    Core& c = *core_;
    if (c.closed.load())
        return {};
    StackGuard guard(c.L);
    lua_rawgeti(c.L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    return LuaTable(LuaRef::Take(c.L, -1));
}

LuaTable LuaEnv::NewTable() const {
    Core& c = *core_;
    if (c.closed.load())
        return {};
    StackGuard guard(c.L);
    lua_newtable(c.L);
    return LuaTable(LuaRef::Take(c.L, -1));
}

bool LuaEnv::StrictDispose() const {
    return core_->strict;
}
void LuaEnv::SetStrictDispose(bool strict) {
    core_->strict = strict;
}

void LuaEnv::Dispose() {
    Core& c = *core_;
    if (c.closed.load())
        return;
    // Collected first, so delegates held only by garbage can go before they are counted.
    FullGc();
    // Closed whatever is still referenced: a script object holding one of the machine's own
    // callbacks would otherwise keep it alive for ever. What is left turns inert.
    int live = c.liveDelegates.load();
    c.closeWhenFree.store(true);
    c.TryClose();
    // Thrown after the closing request, so strict mode reports the leftovers without keeping the
    // machine open.
    if (live > 0 && c.strict)
        throw Runtime::InvalidOperationException("The Lua machine was disposed while " +
                                                 std::to_string(live) +
                                                 " delegate(s) of it were alive; they do nothing now.");
}

bool LuaEnv::IsDisposed() const {
    return core_->closed.load();
}

int LuaEnv::LiveDelegateCount() const {
    return core_->liveDelegates.load();
}

lua_State* LuaEnv::State() const {
    return core_->closed.load() ? nullptr : core_->L;
}

} // namespace Lua
