#pragma once
// The state one Lua machine shares with every reference and delegate taken from it. The machine
// (lua_State) closes at most once; references outlive it and turn inert. Internal to the binding.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "platform/lua/LuaSandbox.h"
#include "platform/runtime/Boxed.h"

namespace Lua {

class Binding;

// A custom loader: gets the dotted module name (a fresh copy it may overwrite with the path it
// read, which then names the chunk) and answers with the script's bytes, or nothing.
using CustomLoader = std::function<std::optional<std::vector<std::uint8_t>>(std::string& path)>;

// A method every bound object answers when its own type has no member of that name: it gets the
// object and the call's arguments, boxed.
using ObjectMethod =
    std::function<Runtime::Boxed(const Runtime::Boxed& self, std::span<const Runtime::Boxed> args)>;

class Core : public std::enable_shared_from_this<Core> {
public:
    Core();
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    static Core& Of(lua_State* L) { return **static_cast<Core**>(lua_getextraspace(L)); }

    lua_State* L = nullptr;
    std::atomic<bool> closed{false};  // lua_close has returned
    std::atomic<bool> closing{false}; // closing has begun (and stays set): no call goes in any more
    std::atomic<bool> closeWhenFree{false};
    bool strict = false;
    int depth = 0; // calls from C++ into the machine in progress (owner thread only)
    std::thread::id owner;
    std::atomic<int> liveDelegates{0};
    std::vector<CustomLoader> loaders;
    FileRoots roots;
    std::vector<std::unique_ptr<ObjectMethod>> objectMethods; // stable addresses for the closures
    std::unique_ptr<Binding> binding;

    // Machines open in the process (made and not yet closed).
    static int OpenCount() { return openCount_.load(); }
    // Counts a machine made.
    static void Opened() { openCount_.fetch_add(1); }

    // Scratch of the module searcher (members, so the searcher's frame holds nothing to destroy).
    std::vector<std::uint8_t> loadBytes;
    std::string loadName;

    // Drops a registry reference; safe from any thread (queued, released on the owner thread).
    void Release(int ref);
    void ReleasePending();
    // A delegate went away.
    void DelegateGone() { liveDelegates.fetch_sub(1); }
    // Closes the machine when it is let go and no call into it is in progress, whatever of it is
    // still referenced: references and delegates turn inert.
    void TryClose();

private:
    void Close();
    std::mutex pendingMutex_;
    std::vector<int> pending_;
    std::atomic<bool> hasPending_{false};
    static inline std::atomic<int> openCount_{0};
};

// Marks a call from C++ into the machine; the outermost one ending may close a released machine.
// For a caller that keeps the machine's state alive itself: a delegate's caller keeps the
// delegate, and so the state.
class BorrowedEntry {
public:
    explicit BorrowedEntry(Core& c) : c_(c) { ++c_.depth; }
    ~BorrowedEntry() {
        if (--c_.depth == 0 && c_.closeWhenFree.load())
            c_.TryClose();
    }
    BorrowedEntry(const BorrowedEntry&) = delete;
    BorrowedEntry& operator=(const BorrowedEntry&) = delete;

private:
    Core& c_;
};

// The same keeping the machine's state alive, since the call may drop the last owner (a script
// that restarts the host).
class Entry {
public:
    explicit Entry(Core& c) : keep_(c.shared_from_this()), entry_(c) {}

private:
    std::shared_ptr<Core> keep_; // outlives entry_, whose end may close the machine
    BorrowedEntry entry_;
};

// Restores the stack top when a C++ exception leaves a section (lua_settop down never raises).
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(L_, top_); }
    int Top() const { return top_; }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* L_;
    int top_;
};

// Puts the message handler of protected calls at slot 1 of a new machine's stack, where calls
// from C++ outside any Lua frame find it without pushing it again.
void InstallMessageHandler(lua_State* L);
// The message handler of protected calls: keeps the traceback of the error for the caller.
int MessageHandler(lua_State* L);
// Whether slot 1 holds the message handler. It does where C++ calls in outside any Lua frame;
// inside a binding's thunk, a finalizer or a resumed coroutine slot 1 is that frame's first value,
// so the slot is looked at on every call: no other value may become the handler.
inline bool HasMessageHandler(lua_State* L) {
    return lua_tocfunction(L, 1) == MessageHandler;
}
// The index of a message handler for a protected call: slot 1 when it holds the handler, else a
// handler pushed now (the caller's StackGuard removes it).
inline int PushMessageHandler(lua_State* L) {
    if (HasMessageHandler(L))
        return 1;
    lua_pushcfunction(L, MessageHandler);
    return lua_gettop(L);
}
// lua_pcall of the function below the `nargs` arguments on top, with the handler at `handler`:
// on an error throws LuaException with the message and the traceback, the function and its
// arguments gone from the stack.
void ProtectedCall(lua_State* L, int handler, int nargs, int nresults);
// The error of a failed protected call (on top) as LuaException, the stack cut below `fn`.
[[noreturn]] void ThrowCallError(lua_State* L, int fn);
// The same with the function's index known (the hot path of delegates).
inline void ProtectedCallAt(lua_State* L, int handler, int fn, int nargs, int nresults) {
    if (lua_pcall(L, nargs, nresults, handler) != LUA_OK)
        ThrowCallError(L, fn);
}

// For binding thunks: remember the C++ exception being handled, then (outside every C++ scope)
// raise it as a Lua error with its text, the position and a traceback.
void CaptureError() noexcept;
int RaiseCaptured(lua_State* L);

} // namespace Lua
