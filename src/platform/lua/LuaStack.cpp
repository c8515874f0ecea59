/*
 * Converts values both ways between Lua stack slots and the runtime's C++ values. Reads turn the
 * relative index i into the absolute slot base_ + i and leave the stack at the height they found
 * it; pushes go on top. Tables and functions are normally not copied: they become registry
 * references, which a later push turns back into the same Lua value. The exception is a table read
 * as a container type, whose elements pass through ToBoxed into a new C++ container. A value that
 * does not fit the requested type ends in ThrowScriptArgument, while ToBoxed gives an empty Boxed
 * for what it cannot represent.
 */
#include "platform/lua/LuaStack.h"

#include <cmath>
#include <cstring>

#include "platform/lua/LuaBinding.h"
#include "platform/lua/LuaCore.h"
#include "platform/lua/LuaDelegate.h"
#include "platform/lua/LuaTable.h"

namespace Lua {

using Runtime::ScriptValueKind;
using Runtime::TypeInfo;

namespace {

// Held in a static so that the lookup runs once. The result is compared by address below, which
// relies on TypeOf giving the one TypeInfo of the type.
const TypeInfo& TableType() {
    static const TypeInfo& t = Runtime::TypeOf<LuaTable>();
    return t;
}
const TypeInfo& FunctionType() {
    static const TypeInfo& t = Runtime::TypeOf<LuaFunction>();
    return t;
}
// Decides how a table fills a container: these kinds take t[1] to t[n] in order through append,
// others take key and value pairs through add.
bool IsSequence(const TypeInfo& t) {
    return t.Container() && (t.Kind() == Runtime::TypeKind::List || t.Kind() == Runtime::TypeKind::Array ||
                             t.Kind() == Runtime::TypeKind::Set);
}

} // namespace

ScriptValueKind LuaStack::KindAt(int i) {
    int idx = base_ + i;
    // A slot above the top is a missing argument (None), kept apart from an explicit nil (Nil).
    if (idx > lua_gettop(L_))
        return ScriptValueKind::None;
    switch (lua_type(L_, idx)) {
    case LUA_TNIL:
        return ScriptValueKind::Nil;
    case LUA_TBOOLEAN:
        return ScriptValueKind::Bool;
    case LUA_TNUMBER:
        // Goes by Lua's number subtype, not by value: 3 is Integer, 3.0 is Number.
        return lua_isinteger(L_, idx) ? ScriptValueKind::Integer : ScriptValueKind::Number;
    case LUA_TSTRING:
        return ScriptValueKind::String;
    case LUA_TTABLE:
        return ScriptValueKind::Table;
    case LUA_TFUNCTION:
        return ScriptValueKind::Function;
    case LUA_TUSERDATA:
        return Binding::ToInstance(L_, idx) ? ScriptValueKind::Instance : ScriptValueKind::Other;
    default:
        return ScriptValueKind::Other;
    }
}

std::int64_t LuaStack::ToInteger(int i) {
    int idx = base_ + i;
    int isnum = 0;
    lua_Integer v = lua_tointegerx(L_, idx, &isnum);
    // lua_tointegerx also accepts numeric strings, so the type is tested as well: 3 and 3.0 both
    // give 3, while 3.5 and "3" are refused.
    if (isnum && lua_type(L_, idx) == LUA_TNUMBER)
        return v;
    Runtime::ThrowScriptArgument("an integer", i);
}

double LuaStack::ToNumber(int i) {
    int idx = base_ + i;
    if (lua_type(L_, idx) != LUA_TNUMBER)
        Runtime::ThrowScriptArgument("a number", i);
    return lua_tonumber(L_, idx);
}

// The view points into Lua's own string, so it is valid only while that string stays referenced in
// Lua. Nil and a missing slot give an empty view. Numbers are refused, which also avoids
// lua_tolstring rewriting the slot into a string.
std::string_view LuaStack::ToString(int i) {
    int idx = base_ + i;
    switch (lua_type(L_, idx)) {
    case LUA_TSTRING: {
        std::size_t n = 0;
        const char* p = lua_tolstring(L_, idx, &n);
        return {p, n};
    }
    case LUA_TNIL:
    case LUA_TNONE:
        return {};
    default:
        Runtime::ThrowScriptArgument("a string", i);
    }
}

std::shared_ptr<void> LuaStack::ToInstance(int i, const TypeInfo& type) {
    int idx = base_ + i;
    switch (lua_type(L_, idx)) {
    case LUA_TNIL:
    case LUA_TNONE:
        return nullptr;
    case LUA_TUSERDATA:
        if (Binding::Instance* in = Binding::ToInstance(L_, idx)) {
            // A dead object reads as null, like nil, and this is decided before its type is looked
            // at.
            if (!Binding::Alive(*in))
                return nullptr;
            if (void* p = Binding::CastInstance(*in, type))
                return std::shared_ptr<void>(Binding::Holder(*in), p);
        }
        break;
    case LUA_TTABLE:
        // Must come before the container case: a request for LuaTable wants the live table by
        // reference, not a copy of its contents.
        if (&type == &TableType())
            return std::make_shared<LuaTable>(LuaRef::Take(L_, idx));
        if (const Runtime::ContainerOps* ops = type.Container()) {
            std::shared_ptr<void> c = ops->create();
            if (IsSequence(type)) {
                // Raw length and raw reads bypass __len and __index, so only elements stored in
                // the table itself are copied. A nested table arrives as a LuaTable reference,
                // because ToBoxed does not know the element type.
                lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L_, idx));
                for (lua_Integer k = 1; k <= n; ++k) {
                    lua_rawgeti(L_, idx, k);
                    LuaStack e(L_, lua_gettop(L_));
                    Runtime::Boxed v = e.ToBoxed(0);
                    lua_pop(L_, 1);
                    ops->append(c.get(), v);
                }
                return c;
            }
            if (ops->add) {
                lua_pushnil(L_);
                while (lua_next(L_, idx) != 0) {
                    // With the key below the value, index 0 is the key and index 1 the value. Only
                    // the value is popped, since lua_next needs the key to go on; ToBoxed does not
                    // alter the key in place, which would break the traversal.
                    LuaStack e(L_, lua_gettop(L_) - 1);
                    Runtime::Boxed k = e.ToBoxed(0), v = e.ToBoxed(1);
                    lua_pop(L_, 1);
                    ops->add(c.get(), k, v);
                }
                return c;
            }
        }
        break;
    case LUA_TFUNCTION:
        if (&type == &FunctionType())
            return std::make_shared<LuaFunction>(LuaRef::Take(L_, idx));
        break;
    default:
        break;
    }
    Runtime::ThrowScriptArgument(type.FullName(), i);
}

// Scores how well an argument fits a type, higher being closer: 3 for an exact match, 2 for an
// assignable object or a table for a container, 1 for nil, 0 for no fit. A table thus scores 3
// against LuaTable and 2 against a list type. Liveness is not considered, and a missing argument
// scores 0 although ToInstance would read it as null.
int LuaStack::MatchInstance(int i, const TypeInfo& type) {
    int idx = base_ + i;
    switch (lua_type(L_, idx)) {
    case LUA_TNIL:
        return 1;
    case LUA_TUSERDATA:
        if (Binding::Instance* in = Binding::ToInstance(L_, idx)) {
            const TypeInfo& own = Binding::InstanceType(*in);
            if (&own == &type)
                return 3;
            return own.IsAssignableTo(type) ? 2 : 0;
        }
        return 0;
    case LUA_TTABLE:
        return &type == &TableType() ? 3 : type.Container() ? 2 : 0;
    case LUA_TFUNCTION:
        return &type == &FunctionType() ? 3 : 0;
    default:
        return 0;
    }
}

std::shared_ptr<Runtime::ScriptFunction> LuaStack::ToFunction(int i) {
    int idx = base_ + i;
    int t = lua_type(L_, idx);
    if (t == LUA_TNIL || t == LUA_TNONE)
        return nullptr;
    if (t != LUA_TFUNCTION)
        Runtime::ThrowScriptArgument("a function", i);
    Core& c = Core::Of(L_);
    // The address identifies the function itself: two reads of one closure give the same pointer
    // but different registry references.
    const void* fn = lua_topointer(L_, idx);
    // luaL_ref pops what it stores, so a copy is pushed and the argument stays in its slot.
    lua_pushvalue(L_, idx);
    int ref = luaL_ref(L_, LUA_REGISTRYINDEX);
    return std::make_shared<LuaDelegate>(c.shared_from_this(), ref, fn);
}

// Chooses the C++ form from the Lua value alone: 3 becomes a long long, 3.0 a double. Tables and
// functions become references. Nil, a missing slot, dead objects, foreign userdata and coroutines
// all give an empty Boxed.
Runtime::Boxed LuaStack::ToBoxed(int i) {
    int idx = base_ + i;
    switch (lua_type(L_, idx)) {
    case LUA_TBOOLEAN:
        return Runtime::Boxed(lua_toboolean(L_, idx) != 0);
    case LUA_TNUMBER:
        if (lua_isinteger(L_, idx))
            return Runtime::Boxed(static_cast<long long>(lua_tointeger(L_, idx)));
        return Runtime::Boxed(static_cast<double>(lua_tonumber(L_, idx)));
    case LUA_TSTRING:
        return Runtime::Boxed(ToString(i));
    case LUA_TTABLE:
        return Runtime::Boxed::Object(std::make_shared<LuaTable>(LuaRef::Take(L_, idx)), TableType());
    case LUA_TFUNCTION:
        return Runtime::Boxed::Object(std::make_shared<LuaFunction>(LuaRef::Take(L_, idx)), FunctionType());
    case LUA_TUSERDATA:
        if (Binding::Instance* in = Binding::ToInstance(L_, idx); in && Binding::Alive(*in))
            return Runtime::Boxed::Object(Binding::Holder(*in), Binding::InstanceType(*in));
        return {};
    default:
        return {};
    }
}

const TypeInfo* LuaStack::ToClass(int i) {
    return Binding::ClassOf(L_, base_ + i);
}

void LuaStack::PushClass(const TypeInfo& type) {
    Core::Of(L_).binding->PushClass(L_, type);
}

void LuaStack::PushInstance(std::shared_ptr<void> instance, const TypeInfo& type,
                            Runtime::ScriptAliveFn alive, const void* aliveArg) {
    // With an alive function given, an object it reports as dead reaches scripts as nil.
    if (!instance || (alive && !alive(aliveArg))) {
        lua_pushnil(L_);
        return;
    }
    // These two wrap values that came from Lua, so the original value is pushed instead of a bound
    // object. The cast from void needs the pointer to address the LuaRef part of the object. A
    // reference that is closed or belongs to another machine becomes nil.
    if (&type == &TableType() || &type == &FunctionType()) {
        if (!static_cast<const LuaRef*>(instance.get())->PushOn(L_))
            lua_pushnil(L_);
        return;
    }
    Core::Of(L_).binding->PushObject(L_, std::move(instance), type, alive, aliveArg);
}

void LuaStack::PushBoxed(const Runtime::Boxed& v) {
    using K = Runtime::BoxedKind;
    switch (v.Kind()) {
    case K::Null:
        lua_pushnil(L_);
        return;
    case K::Bool:
        lua_pushboolean(L_, v.RawBool() ? 1 : 0);
        return;
    case K::Char:
        lua_pushinteger(L_, v.RawChar());
        return;
    case K::SByte:
    case K::Int16:
    case K::Int32:
    case K::Int64:
    case K::Enum:
        // An enum travels as its plain integer, so reading it back with ToBoxed gives a long long
        // and no enum type.
        lua_pushinteger(L_, static_cast<lua_Integer>(v.RawInt64()));
        return;
    case K::Byte:
    case K::UInt16:
    case K::UInt32:
    case K::UInt64:
        // Lua integers are signed, so the cast keeps the 64 bits: a UInt64 of 2^64 - 1 appears in
        // Lua as -1.
        lua_pushinteger(L_, static_cast<lua_Integer>(v.RawUInt64()));
        return;
    case K::Single:
        lua_pushnumber(L_, v.RawSingle());
        return;
    case K::Double:
    case K::Decimal:
        lua_pushnumber(L_, v.RawDouble());
        return;
    case K::String: {
        auto s = v.StringView();
        lua_pushlstring(L_, s.data(), s.size());
        return;
    }
    case K::Date:
        // Lua has no date type, so the date is copied into a new shared object and bound like any
        // other instance.
        PushInstance(std::make_shared<Runtime::DateTime>(v.RawDate()), Runtime::TypeOf<Runtime::DateTime>(),
                     nullptr, nullptr);
        return;
    case K::Object:
        PushInstance(v.ObjectPtr(), v.Type(), nullptr, nullptr);
        return;
    }
    // Reached only by a kind without a case above; callers count on one value per push, so it
    // still pushes one.
    lua_pushnil(L_);
}

} // namespace Lua
