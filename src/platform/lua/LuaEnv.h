#pragma once
// Lua::LuaEnv: one Lua 5.4 machine with the system's binding.
//
// - `require` asks the preload table (built-in modules), then the custom loaders in the order
//   they were added; each loader gets a fresh copy of the module name and may write back the path
//   it read, which names the chunk in error messages. No C searcher, no package.loadlib, and every
//   chunk (loaders, DoString, load, loadfile, dofile) loads in text mode: precompiled bytecode and
//   native code never load.
// - Scripts are confined (see LuaSandbox.h): files only below the folders added with
//   AddWritableRoot (and, for reading, AddReadOnlyRoot); no other programs, no environment, no
//   exit, and a debug table with traceback and getinfo only.
// - Registered types are reached under the global "CS" by full name (CS.Orbina.Foo.Bar); see
//   LuaBinding.h.
// - Dispose runs a full collection, releases what was dropped and closes the machine, whatever of
//   it is still referenced; with the strict switch on it then fails when delegates were still
//   alive. A machine whose owner lets it go closes the same way. A call into the machine that is
//   in progress always ends first. Delegates and references of a closed machine are inert no-ops.
// Everything runs on the thread that made the machine; delegates may be dropped on any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "platform/lua/LuaCore.h"
#include "platform/lua/LuaException.h"
#include "platform/lua/LuaTable.h"

extern "C" int luaopen_cjson(lua_State* L);

namespace Lua {

class LuaEnv {
public:
    LuaEnv();
    ~LuaEnv();
    LuaEnv(const LuaEnv&) = delete;
    LuaEnv& operator=(const LuaEnv&) = delete;

    // The built-in JSON module's opener, for AddBuildin("cjson", LuaEnv::Cjson).
    static constexpr lua_CFunction Cjson = &luaopen_cjson;

    void AddLoader(CustomLoader loader);
    // Makes `method` answer obj:<name>(...) on every bound object whose type has no member of that
    // name.
    void AddObjectMethod(const std::string& name, ObjectMethod method);
    // A folder below which scripts may read and write files (none at first).
    void AddWritableRoot(const std::string& folder);
    // A folder below which scripts may only read files.
    void AddReadOnlyRoot(const std::string& folder);
    // Registers a module that `require` finds first (package.preload).
    void AddBuildin(const std::string& name, lua_CFunction open);

    // Runs the text as one chunk named `chunkName` (as Lua shows it: [string "name"]) in the
    // global environment, or in `env` when given, with `args` as the chunk's "...". Returns the
    // chunk's results. A Lua error throws LuaException; a closed machine InvalidOperationException.
    std::vector<Runtime::Boxed> DoString(std::string_view chunk, const std::string& chunkName = "chunk",
                                         const LuaTable* env = nullptr,
                                         std::span<const Runtime::Boxed> args = {});
    // require(moduleName) from a chunk named `chunkName`; the name travels as a value, never as
    // source text.
    std::vector<Runtime::Boxed> Require(const std::string& moduleName,
                                        const std::string& chunkName = "chunk");

    // Once a frame: releases references and delegates dropped since, and a step of collection.
    void Tick();
    // A full collection on the Lua side and the release of what it dropped.
    void FullGc();

    LuaTable Global() const;
    LuaTable NewTable() const;
    // The function at a dotted global path ("GameBase.Start") as a typed callable; empty when
    // something on the path is missing or the value is not a function.
    template <class Sig>
    std::function<Sig> GetDelegate(std::string_view path) const {
        return Global().GetDelegate<Sig>(path);
    }
    // The same held directly, for a call site that owns its callable (the frame loop's Update).
    template <class Sig>
    LuaCallable<Sig> GetCallable(std::string_view path) const {
        return Global().GetCallable<Sig>(path);
    }

    bool StrictDispose() const;
    void SetStrictDispose(bool strict);
    void Dispose();
    bool IsDisposed() const;
    int LiveDelegateCount() const;
    // Machines of the process that are open (made and not closed yet).
    static int OpenMachineCount();

    // For measurements and hand-written extensions.
    lua_State* State() const;
    const std::shared_ptr<Core>& GetCore() const { return core_; }

private:
    std::shared_ptr<Core> core_;
};

// Scripts reach the machine they run in (the host's LuaEnvInstance) for its tables and its
// collection.
ORBINA_TYPE(LuaEnv, "Lua.LuaEnv", "orbina_lua") {
    t.Abstract(); // scripts cannot make machines
    ORBINA_GETTER(Global);
    ORBINA_METHOD(NewTable);
    ORBINA_METHOD(Tick);
    ORBINA_METHOD(FullGc);
    ORBINA_METHOD(Dispose);
}

} // namespace Lua
