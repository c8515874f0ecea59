/*
 * Carries errors across the border between C++ and Lua and closes the machine at the right moment.
 * A script error passes MessageHandler, which parks its traceback in the registry for
 * ThrowCallError to collect; a C++ exception goes through CaptureError into a thread-local string
 * that RaiseCaptured turns into a Lua error. Released references wait in a locked queue for
 * ReleasePending, and TryClose puts closing off while a call is in progress.
 */
#include "platform/lua/LuaCore.h"

#include <string>

#include "platform/lua/LuaBinding.h"
#include "platform/lua/LuaException.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MainThread.h"

namespace Lua {

namespace {
const char kTracebackKey = 0;
const char* const kTracebackMark = "\nstack traceback:\n";

// The error text of the C++ exception last caught by a thunk on this thread. A thread-local
// string, so that the raising frame itself holds nothing that needs destroying.
thread_local std::string t_error;

} // namespace

int MessageHandler(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING && !lua_isnumber(L, 1)) {
        if (!(luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING))
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        lua_replace(L, 1);
        lua_settop(L, 1);
    }
    luaL_traceback(L, L, nullptr, 1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
    return 1;
}

Core::Core() : owner(std::this_thread::get_id()) {}

Core::~Core() {
    // Not through TryClose: shared_from_this throws once the last owner is gone.
    if (L && !closed.load())
        Close();
}

void Core::Release(int ref) {
    if (ref == LUA_NOREF || ref == LUA_REFNIL || closing.load())
        return;
    std::lock_guard g(pendingMutex_);
    pending_.push_back(ref);
    hasPending_.store(true);
}

void Core::ReleasePending() {
    if (!hasPending_.load() || closed.load())
        return;
    std::vector<int> refs;
    {
        std::lock_guard g(pendingMutex_);
        // Swapping under the lock keeps a concurrent Release whole: its reference lands in this
        // batch or raises the flag again.
        refs.swap(pending_);
        hasPending_.store(false);
    }
    for (int r : refs)
        luaL_unref(L, LUA_REGISTRYINDEX, r);
}

void Core::TryClose() {
    if (closing.load() || !closeWhenFree.load() || depth > 0)
        return;
    if (std::this_thread::get_id() != owner && Runtime::MainThread::Context()) {
        // Close where the machine lives.
        Runtime::MainThread::Post([self = shared_from_this()] { self->TryClose(); });
        return;
    }
    // A finalizer run by lua_close may drop the last other owner of this object.
    auto keep = shared_from_this();
    Close();
}

void Core::Close() {
    closing.store(true);
    lua_close(L); // finalizers run here; what they drop is ignored (closing)
    L = nullptr;
    closed.store(true);
    openCount_.fetch_sub(1);
    std::lock_guard g(pendingMutex_);
    pending_.clear();
    hasPending_.store(false);
}

void InstallMessageHandler(lua_State* L) {
    lua_settop(L, 0);
    lua_pushcfunction(L, MessageHandler);
}

void ProtectedCall(lua_State* L, int handler, int nargs, int nresults) {
    ProtectedCallAt(L, handler, lua_gettop(L) - nargs, nargs, nresults);
}

void ThrowCallError(lua_State* L, int fn) {
    std::string message;
    if (const char* m = lua_tostring(L, -1))
        message = m;
    std::string trace;
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kTracebackKey) == LUA_TSTRING)
        trace = lua_tostring(L, -1);
    // Lua skips the handler on a memory error, so a traceback left here would be reported for the
    // wrong failure.
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
    lua_settop(L, fn - 1);
    // An error raised by a binding thunk carries the traceback of where it was raised.
    if (auto at = message.find(kTracebackMark); at != std::string::npos) {
        // "a.lua:3: boom\nstack traceback:\n..." leaves "a.lua:3: boom" as the message; the + 1
        // skips the newline, so the trace starts at "stack traceback:".
        trace = message.substr(at + 1);
        message.resize(at);
    }
    throw LuaException(std::move(message), std::move(trace));
}

void CaptureError() noexcept {
    try {
        try {
            // Rethrows the exception being handled, so this must run inside a catch block;
            // elsewhere it ends the process.
            throw;
        } catch (const Runtime::Exception& e) {
            t_error = e.ToString();
        } catch (const std::exception& e) {
            t_error = e.what();
        } catch (...) {
            t_error = "unknown C++ exception";
        }
    } catch (...) {
        // Copying the text can itself throw, and an exception leaving a noexcept function would
        // terminate.
        t_error.clear();
    }
}

int RaiseCaptured(lua_State* L) {
    luaL_where(L, 1);
    lua_pushlstring(L, t_error.data(), t_error.size());
    lua_concat(L, 2);
    luaL_traceback(L, L, lua_tostring(L, -1), 1);
    return lua_error(L);
}

} // namespace Lua
