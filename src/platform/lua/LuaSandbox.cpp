#include "platform/lua/LuaSandbox.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/lua/LuaCore.h"
#include "platform/runtime/Exceptions.h"

namespace Lua::Sandbox {

namespace fs = std::filesystem;

namespace {

const char kOriginals = 0;

// The resolved path of the last confined argument on this thread (no C++ object with a
// destructor may live in a frame that a Lua error leaves).
thread_local std::string t_resolved;

// The absolute, normalised form of the path with every link resolved, also a link in last place
// that points nowhere (its target is what an open would create). Empty when it cannot be resolved.
fs::path Resolve(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return {};
    fs::path resolved = fs::weakly_canonical(absolute.lexically_normal(), ec);
    if (ec)
        return {};
    // weakly_canonical leaves a dangling link in place; an open for writing would follow it.
    for (int hops = 0; fs::is_symlink(fs::symlink_status(resolved, ec)); ++hops) {
        if (hops == 40)
            return {};
        fs::path target = fs::read_symlink(resolved, ec);
        if (ec)
            return {};
        resolved = fs::weakly_canonical((resolved.parent_path() / target).lexically_normal(), ec);
        if (ec)
            return {};
    }
    return resolved;
}

// Strictly below the root: the root itself is not a file scripts may open, remove or rename.
bool Below(const fs::path& path, const std::string& root) {
    if (root.empty())
        return false;
    std::string r = Resolve(root).string();
    if (r.empty())
        return false;
    while (!r.empty() && r.back() == '/')
        r.pop_back();
    const std::string& p = path.native();
    return p.size() > r.size() + 1 && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/';
}

[[noreturn]] void Refuse(std::string_view path) {
    std::string shown;
    for (char ch : path)
        shown += ch == '\0' ? std::string("\\0") : std::string(1, ch);
    throw Runtime::UnauthorizedAccessException("Scripts may not open \"" + shown +
                                               "\": it is outside the application's folders.");
}

// Replaces the string argument at idx with its resolved form, or raises the refusal.
void ConfineArg(lua_State* L, int idx, Access access) {
    std::size_t n = 0;
    const char* p = luaL_checklstring(L, idx, &n);
    bool ok = false;
    {
        try {
            t_resolved = Confine(Core::Of(L), std::string_view(p, n), access);
            ok = true;
        } catch (...) {
            CaptureError();
        }
    }
    if (!ok) {
        RaiseCaptured(L);
        return;
    }
    lua_pushlstring(L, t_resolved.data(), t_resolved.size());
    lua_replace(L, idx);
}

// Calls the library's own function `name` with the arguments as they now are.
int CallOriginal(lua_State* L, const char* name) {
    int n = lua_gettop(L);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kOriginals);
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}

bool WritingMode(const char* mode) {
    return std::strpbrk(mode, "wa+") != nullptr;
}

int IoOpen(lua_State* L) {
    const char* mode = luaL_optstring(L, 2, "r");
    ConfineArg(L, 1, WritingMode(mode) ? Access::Write : Access::Read);
    return CallOriginal(L, "io.open");
}

int IoLines(lua_State* L) {
    if (!lua_isnoneornil(L, 1))
        ConfineArg(L, 1, Access::Read);
    return CallOriginal(L, "io.lines");
}

int IoInput(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING)
        ConfineArg(L, 1, Access::Read);
    return CallOriginal(L, "io.input");
}

int IoOutput(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING)
        ConfineArg(L, 1, Access::Write);
    return CallOriginal(L, "io.output");
}

int OsRemove(lua_State* L) {
    ConfineArg(L, 1, Access::Entry);
    return CallOriginal(L, "os.remove");
}

int OsRename(lua_State* L) {
    ConfineArg(L, 1, Access::Entry);
    ConfineArg(L, 2, Access::Entry);
    return CallOriginal(L, "os.rename");
}

// The text-mode loaders, written against the C API so that no function able to load bytecode
// stays reachable (not even as an upvalue).
constexpr int kReaderSlot = 5;

const char* ChunkReader(lua_State* L, void*, std::size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, kReaderSlot);
    return lua_tolstring(L, kReaderSlot, size);
}

int LoadResult(lua_State* L, int status, int env) {
    if (status != LUA_OK) {
        luaL_pushfail(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env != 0) {
        lua_pushvalue(L, env);
        if (!lua_setupvalue(L, -2, 1))
            lua_pop(L, 1);
    }
    return 1;
}

// load(chunk [, chunkname [, mode [, env]]]): the mode is always "t".
int Load(lua_State* L) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    int env = !lua_isnone(L, 4) ? 4 : 0;
    int status;
    if (s) {
        const char* chunkName = luaL_optstring(L, 2, s);
        status = luaL_loadbufferx(L, s, n, chunkName, "t");
    } else {
        const char* chunkName = luaL_optstring(L, 2, "=(load)");
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_settop(L, kReaderSlot);
        status = lua_load(L, ChunkReader, nullptr, chunkName, "t");
    }
    return LoadResult(L, status, env);
}

// loadfile([filename [, mode [, env]]]): the mode is always "t".
int LoadFile(lua_State* L) {
    int env = !lua_isnone(L, 3) ? 3 : 0;
    const char* name = nullptr;
    if (!lua_isnoneornil(L, 1)) {
        ConfineArg(L, 1, Access::Read);
        name = lua_tostring(L, 1);
    }
    return LoadResult(L, luaL_loadfilex(L, name, "t"), env);
}

int DoFileContinue(lua_State* L, int, lua_KContext) {
    return lua_gettop(L) - 1;
}

// dofile([filename]).
int DoFile(lua_State* L) {
    lua_settop(L, 1);
    const char* name = nullptr;
    if (!lua_isnil(L, 1)) {
        ConfineArg(L, 1, Access::Read);
        name = lua_tostring(L, 1);
    }
    if (luaL_loadfilex(L, name, "t") != LUA_OK)
        return lua_error(L);
    lua_callk(L, 0, LUA_MULTRET, 0, DoFileContinue);
    return DoFileContinue(L, 0, 0);
}

void Replace(lua_State* L, const char* table, const char* field, lua_CFunction wrapper) {
    int top = lua_gettop(L);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kOriginals);
    lua_getglobal(L, table);
    lua_getfield(L, -1, field);
    lua_setfield(L, -3, (std::string(table) + "." + field).c_str());
    lua_pushcfunction(L, wrapper);
    lua_setfield(L, -2, field);
    lua_settop(L, top);
}

void Remove(lua_State* L, const char* table, std::initializer_list<const char*> fields) {
    lua_getglobal(L, table);
    for (const char* field : fields) {
        lua_pushnil(L);
        lua_setfield(L, -2, field);
    }
    lua_pop(L, 1);
}

// Empties the debug table in place (package.loaded holds the same table) but for these.
void KeepOnlyInDebug(lua_State* L, std::initializer_list<const char*> keep) {
    lua_getglobal(L, "debug");
    std::vector<std::string> drop;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) != LUA_TSTRING)
            continue;
        std::string name = lua_tostring(L, -1);
        bool kept = false;
        for (const char* k : keep)
            kept = kept || name == k;
        if (!kept)
            drop.push_back(std::move(name));
    }
    for (const auto& name : drop) {
        lua_pushnil(L);
        lua_setfield(L, -2, name.c_str());
    }
    lua_pop(L, 1);
}

} // namespace

std::string Confine(const Core& core, std::string_view path, Access access) {
    if (path.empty() || path.find('\0') != std::string_view::npos)
        Refuse(path);
    fs::path resolved;
    if (access == Access::Entry) {
        // The entry itself: its folder resolved, the last name kept (a link is removed or
        // renamed, never its target).
        std::error_code ec;
        fs::path absolute = fs::absolute(fs::path(std::string(path)), ec).lexically_normal();
        if (ec || !absolute.has_filename())
            Refuse(path);
        fs::path folder = Resolve(absolute.parent_path());
        if (folder.empty())
            Refuse(path);
        resolved = folder / absolute.filename();
    } else {
        resolved = Resolve(fs::path(std::string(path)));
    }
    if (resolved.empty())
        Refuse(path);
    for (const auto& root : core.roots.writable)
        if (Below(resolved, root))
            return resolved.string();
    if (access == Access::Read)
        for (const auto& root : core.roots.readOnly)
            if (Below(resolved, root))
                return resolved.string();
    Refuse(path);
}

void Install(lua_State* L) {
    lua_newtable(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kOriginals);
    Replace(L, "io", "open", IoOpen);
    Replace(L, "io", "lines", IoLines);
    Replace(L, "io", "input", IoInput);
    Replace(L, "io", "output", IoOutput);
    Replace(L, "os", "remove", OsRemove);
    Replace(L, "os", "rename", OsRename);
    lua_register(L, "load", Load);
    lua_register(L, "loadfile", LoadFile);
    lua_register(L, "dofile", DoFile);
    Remove(L, "os", {"execute", "exit", "getenv", "tmpname", "setlocale"});
    Remove(L, "io", {"popen", "tmpfile"});
    Remove(L, "package", {"loadlib", "searchpath"});
    KeepOnlyInDebug(L, {"traceback", "getinfo"});
}

} // namespace Lua::Sandbox
