/*
 * Exposes registered C++ types to Lua scripts under the global CS and wraps C++ objects as
 * userdata. CS resolves names to class tables or deeper namespaces, and PushClass and PushObject
 * hand out classes and objects. Both build their member tables with BuildMembers, which stores
 * methods and events as closures and fields and properties as light userdata slots. The Lua entry
 * points check self, pick an overload and let the reflection data read or write the Lua stack. C++
 * exceptions are captured and raised as Lua errors after the C++ scope has closed. Install must
 * run first, since it creates the registry tables the rest reads.
 */
#include "platform/lua/LuaBinding.h"

#include <new>
#include <string>
#include <vector>

#include "platform/lua/LuaCore.h"
#include "platform/lua/LuaStack.h"

namespace Lua {

using Runtime::EventInfo;
using Runtime::FieldInfo;
using Runtime::MethodInfo;
using Runtime::TypeInfo;

// Payload of each object userdata, built in place by PushObject and destroyed by Gc. A null
// `alive` means the object has no liveness test and counts as alive; `holder` shares ownership
// until the userdata is collected.
struct Binding::Instance {
    std::uint64_t magic;
    const TypeInfo* type; // the most derived registered type
    void* ptr;            // the object, as `type`
    Runtime::ScriptAliveFn alive;
    const void* aliveArg;
    std::shared_ptr<void> holder;
};

// Public methods of one name and staticness, or the public constructors of a type. Closures keep a
// raw pointer to the group as upvalue, and the group keeps raw pointers to the MethodInfo entries,
// so both must stay in place while scripts can call them.
struct Binding::MethodGroup {
    std::string name;
    std::vector<const MethodInfo*> overloads;
    bool isStatic = false;
    // Set once the overloads are known: a group of one overload is called without resolution.
    const MethodInfo* only = nullptr;
    // Filled only for a group of one overload; with several they stay 0 and are not read, because
    // Choose then goes through Resolve.
    int minArgs = 0, maxArgs = 0;
    const TypeInfo* declaring = nullptr; // every overload of a group is declared by one type

    // Call once after the last overload is added. The list must not be empty, as front() is read
    // first. An only method with 3 parameters, 1 of them required, gives minArgs 1 and maxArgs 3.
    void Seal() {
        declaring = &overloads.front()->DeclaringType();
        if (overloads.size() == 1) {
            only = overloads.front();
            minArgs = static_cast<int>(only->RequiredParameterCount());
            maxArgs = static_cast<int>(only->ParameterTypes().size());
        }
    }
};

// One of the two pointers is set: `field` for a field or property, `event` for an event. Lua sees
// the slot only by its address.
struct Binding::Slot {
    const FieldInfo* field = nullptr;
    const EventInfo* event = nullptr;
};

namespace {

constexpr std::uint64_t kMagic = 0x4f7262696e614c75ULL;
// Only the addresses of these matter: each is a distinct key that no script value can equal by
// accident. kPathKey is used inside namespace tables and kClassType inside class metatables, the
// others in the registry.
const char kMetatables = 0, kClasses = 0, kCache = 0, kNamespaceMeta = 0, kPathKey = 0, kClassType = 0,
           kObjectMethods = 0;

[[noreturn]] void ThrowNull() {
    throw Runtime::NullReferenceException("No object: the reference is null.");
}

// Sorts out why self was refused, from the least known to the most: not an instance (nil counts as
// a null reference), then an instance whose object is gone, then a living object of an unrelated
// type. InstanceType is read only for the last.
[[noreturn, gnu::cold]] void ThrowBadSelf(lua_State* L, int idx, const Binding::Instance* in,
                                          const TypeInfo& declaring, const std::string& member) {
    if (!in) {
        if (lua_isnil(L, idx))
            ThrowNull();
        throw Runtime::ArgumentException("'" + member + "' needs an instance of " + declaring.FullName() +
                                         " as self (call it with ':').");
    }
    if (!Binding::Alive(*in))
        ThrowNull();
    throw Runtime::InvalidCastException("'" + member + "' needs an instance of " + declaring.FullName() +
                                        ", not " + Binding::InstanceType(*in).FullName() + ".");
}

// The instance data of the userdata at idx, or null when it is not one of ours. Null for anything
// but a userdata; a light userdata has length 0, so only a full userdata of our size gets its
// magic read.
inline Binding::Instance* InstanceAt(lua_State* L, int idx) {
    auto* in = static_cast<Binding::Instance*>(lua_touserdata(L, idx));
    if (!in || lua_rawlen(L, idx) != sizeof(Binding::Instance))
        return nullptr;
    return in->magic == kMagic ? in : nullptr;
}

// `self` of an instance member: the object as the member's declaring type.
inline void* Self(lua_State* L, int idx, const TypeInfo& declaring, const std::string& member) {
    // The exact type is the common case and needs no cast. Otherwise CastTo yields the pointer as
    // the declaring type, which may differ from in->ptr; null means the types are unrelated and
    // ends in ThrowBadSelf, as does a missing or dead instance.
    Binding::Instance* in = InstanceAt(L, idx);
    if (in && (!in->alive || in->alive(in->aliveArg))) [[likely]] {
        if (in->type == &declaring)
            return in->ptr;
        if (void* p = in->type->CastTo(in->ptr, declaring))
            return p;
    }
    ThrowBadSelf(L, idx, in, declaring, member);
}

[[noreturn, gnu::cold]] void ThrowArgumentCount(const Binding::MethodGroup& g, int argc) {
    throw Runtime::ArgumentException("'" + g.name + "' does not take " + std::to_string(argc) +
                                     " argument(s).");
}

// Takes the overload with the highest ScriptMatch. Starting from -1, a negative fit can't win, and
// the strict comparison keeps the earlier overload on a tie: fits 2, 5, 5 choose the second.
const MethodInfo* Resolve(const Binding::MethodGroup& g, LuaStack& s, int argc) {
    const MethodInfo* best = nullptr;
    int bestFit = -1;
    for (const MethodInfo* m : g.overloads) {
        int fit = m->ScriptMatch(s, argc);
        if (fit > bestFit) {
            bestFit = fit;
            best = m;
        }
    }
    if (!best)
        throw Runtime::ArgumentException("No overload of '" + g.name + "' takes these " +
                                         std::to_string(argc) + " argument(s).");
    return best;
}

// The overload to call: one overload only by its count, several by the arguments' fit.
inline const MethodInfo* Choose(const Binding::MethodGroup& g, LuaStack& s, int argc) {
    if (!g.only)
        return Resolve(g, s, argc);
    if (argc < g.minArgs || argc > g.maxArgs) [[unlikely]]
        ThrowArgumentCount(g, argc);
    return g.only;
}

// Serves instance and static methods alike; upvalue 1 is the MethodGroup. A non-negative result is
// the number of values ScriptCall left for Lua, and -1 marks a captured exception.
int CallMethod(lua_State* L) {
    auto* g = static_cast<const Binding::MethodGroup*>(lua_touserdata(L, lua_upvalueindex(1)));
    int results = -1;
    {
        try {
            int top = lua_gettop(L);
            if (g->isStatic) {
                LuaStack s(L, 1);
                results = Choose(*g, s, top)->ScriptCall(nullptr, s, top);
            } else {
                // Arguments start at index 2 here, so obj:Move(1, 2) has top 3 and passes 2
                // arguments. Called with nothing at all, index 1 is empty and Self throws before
                // top - 1 could become -1.
                void* self = Self(L, 1, *g->declaring, g->name);
                LuaStack s(L, 2);
                results = Choose(*g, s, top - 1)->ScriptCall(self, s, top - 1);
            }
        } catch (...) {
            CaptureError();
            results = -1;
        }
    }
    // Raised only here, outside the try block, so the LuaStack and the caught exception are
    // already destroyed when control leaves through Lua. The other entry points follow the same
    // order.
    if (results < 0)
        return RaiseCaptured(L);
    return results;
}

// __call of a class table: (class, args...).
int Construct(lua_State* L) {
    auto* g = static_cast<const Binding::MethodGroup*>(lua_touserdata(L, lua_upvalueindex(1)));
    int results = -1;
    {
        try {
            // The class table itself sits at index 1 and isn't counted: Point(3, 4) arrives with
            // top 3 and gives argc 2, read from index 2 on.
            int argc = lua_gettop(L) - 1;
            LuaStack s(L, 2);
            results = Choose(*g, s, argc)->ScriptCall(nullptr, s, argc);
        } catch (...) {
            CaptureError();
            results = -1;
        }
    }
    if (results < 0)
        return RaiseCaptured(L);
    return results;
}

// obj:Event("+", fn) / obj:Event("-", fn); static events without self.
int CallEvent(lua_State* L) {
    auto* slot = static_cast<const Binding::Slot*>(lua_touserdata(L, lua_upvalueindex(1)));
    bool ok = false;
    {
        try {
            const EventInfo& e = *slot->event;
            // Stack index of the "+" or "-": 1 for a static event, 2 when self comes first. The
            // function follows it, so it is value 0 of the LuaStack.
            int op = 1;
            void* self = nullptr;
            if (!e.IsStatic()) {
                self = Self(L, 1, e.DeclaringType(), e.Name());
                op = 2;
            }
            std::size_t n = 0;
            // The type is tested first because lua_tolstring would also accept a number and turn
            // it into a string in place.
            const char* o = lua_type(L, op) == LUA_TSTRING ? lua_tolstring(L, op, &n) : nullptr;
            LuaStack s(L, op + 1);
            if (o && n == 1 && *o == '+')
                e.ScriptAdd(self, s, 0);
            else if (o && n == 1 && *o == '-')
                e.ScriptRemove(self, s, 0);
            else
                throw Runtime::ArgumentException("The event '" + e.Name() +
                                                 "' takes \"+\" or \"-\" and a function.");
            ok = true;
        } catch (...) {
            CaptureError();
        }
    }
    if (!ok)
        return RaiseCaptured(L);
    return 0;
}

// Reads a field or property and returns its one value. `slot` must have `field` set, which holds
// for each light userdata in a members table, since BuildMembers stores events as closures
// instead.
int GetMember(lua_State* L, const Binding::Slot* slot, bool isStatic) {
    bool ok = false;
    {
        try {
            const FieldInfo& f = *slot->field;
            void* self = isStatic ? nullptr : Self(L, 1, f.DeclaringType(), f.Name());
            // The window starts above the current top, so the value is pushed over whatever the
            // caller left there; Lua takes only the topmost value as the result.
            LuaStack s(L, lua_gettop(L) + 1);
            f.ScriptGet(self, s);
            ok = true;
        } catch (...) {
            CaptureError();
        }
    }
    if (!ok)
        return RaiseCaptured(L);
    return 1;
}

// Shared by NewIndex and StaticNewIndex. A method, an event and an unknown name all end in the
// same exception, because only light userdata in the members table counts as assignable.
int SetMember(lua_State* L, bool isStatic) {
    // (target, key, value); upvalue 1: the members table.
    bool ok = false;
    {
        try {
            lua_pushvalue(L, 2);
            const Binding::Slot* slot = nullptr;
            if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA)
                slot = static_cast<const Binding::Slot*>(lua_touserdata(L, -1));
            lua_pop(L, 1);
            if (!slot || !slot->field) {
                // A key that isn't a string is shown as "?", which also keeps std::string from
                // being built from a null pointer.
                const char* k = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "?";
                throw Runtime::InvalidOperationException("There is no field or property '" + std::string(k) +
                                                         "' to set.");
            }
            const FieldInfo& f = *slot->field;
            void* self = isStatic ? nullptr : Self(L, 1, f.DeclaringType(), f.Name());
            LuaStack s(L, 3);
            f.ScriptSet(self, s, 0);
            ok = true;
        } catch (...) {
            CaptureError();
        }
    }
    if (!ok)
        return RaiseCaptured(L);
    return 0;
}

// Looks a key up in turn among the type's members, the container's elements for an integer key,
// and the shared object methods, then gives nil. Upvalue 1 is the members table; rawget keeps the
// lookup from starting further metamethods.
int Index(lua_State* L) {
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TFUNCTION)
        return 1;
    if (t == LUA_TLIGHTUSERDATA)
        return GetMember(L, static_cast<const Binding::Slot*>(lua_touserdata(L, -1)), false);
    lua_pop(L, 1);
    if (lua_isinteger(L, 2)) {
        // Element i (from 0) of a list or an array.
        int state = 0; // 0 nil, 1 pushed, -1 error
        {
            try {
                Binding::Instance* in = Binding::ToInstance(L, 1);
                if (!in || !Binding::Alive(*in))
                    ThrowNull();
                // A type without element access leaves state at 0 and yields nil. The index goes
                // to `at` unchecked, and a negative one becomes a very large size_t, so the range
                // is for `at` to judge.
                const Runtime::ContainerOps* ops = Binding::InstanceType(*in).Container();
                if (ops && ops->at) {
                    Runtime::Boxed v = ops->at(in->ptr, static_cast<std::size_t>(lua_tointeger(L, 2)));
                    LuaStack s(L, lua_gettop(L) + 1);
                    s.PushBoxed(v);
                    state = 1;
                }
            } catch (...) {
                CaptureError();
                state = -1;
            }
        }
        if (state < 0)
            return RaiseCaptured(L);
        if (state == 0)
            lua_pushnil(L);
        return 1;
    }
    // The methods every object answers.
    if (lua_type(L, 2) == LUA_TSTRING) {
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectMethods);
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) == LUA_TFUNCTION)
            return 1;
        lua_pop(L, 2);
    }
    lua_pushnil(L);
    return 1;
}

// (object, args...); upvalue 1: the ObjectMethod.
int CallObjectMethod(lua_State* L) {
    const auto* method = static_cast<const ObjectMethod*>(lua_touserdata(L, lua_upvalueindex(1)));
    bool ok = false;
    {
        try {
            LuaStack s(L, 1);
            const int n = s.Count();
            if (n < 1 || s.KindAt(0) != Runtime::ScriptValueKind::Instance)
                throw Runtime::ArgumentException("This method needs an object as self (call it with ':').");
            // Boxed here so the method sees C++ values and not Lua ones. Value 0 is self, so the
            // argument loop starts at 1.
            Runtime::Boxed self = s.ToBoxed(0);
            if (self.IsNull())
                ThrowNull();
            std::vector<Runtime::Boxed> args;
            for (int i = 1; i < n; ++i)
                args.push_back(s.ToBoxed(i));
            Runtime::Boxed result = (*method)(self, args);
            // A second window above the arguments, because `s` still covers index 1 up to the old
            // top.
            LuaStack out(L, lua_gettop(L) + 1);
            out.PushBoxed(result);
            ok = true;
        } catch (...) {
            CaptureError();
        }
    }
    if (!ok)
        return RaiseCaptured(L);
    return 1;
}

// Lua calls this for every assignment to an object, as a userdata has no raw fields of its own.
int NewIndex(lua_State* L) {
    return SetMember(L, false);
}

int StaticNewIndex(lua_State* L) {
    return SetMember(L, true);
}

// (class, key); upvalues: the static members, the type.
int StaticIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    int t = lua_rawget(L, lua_upvalueindex(1));
    if (t == LUA_TFUNCTION)
        return 1;
    if (t == LUA_TLIGHTUSERDATA)
        return GetMember(L, static_cast<const Binding::Slot*>(lua_touserdata(L, -1)), true);
    lua_pop(L, 1);
    // The lookup below writes its result into the table at index 1 and joins the key to a type
    // name, so anything but a table and a string key ends as nil here.
    if (lua_type(L, 1) != LUA_TTABLE || lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    const auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    bool ok = false;
    {
        try {
            // Nested types are registered with a plus sign: key Inner on Game.Outer is looked up
            // as "Game.Outer+Inner".
            std::string nested = type->FullName() + "+" + lua_tostring(L, 2);
            if (const TypeInfo* n = Runtime::TypeRegistry::FindByFullName(nested)) {
                Core::Of(L).binding->PushClass(L, *n);
                // Stored raw in the outer class table, so the next access finds it without calling
                // StaticIndex. A miss isn't stored, so a type registered later can still be found.
                lua_pushvalue(L, 2);
                lua_pushvalue(L, -2);
                lua_rawset(L, 1);
            } else {
                lua_pushnil(L);
            }
            ok = true;
        } catch (...) {
            CaptureError();
        }
    }
    if (!ok)
        return RaiseCaptured(L);
    return 1;
}

// (namespace table, key): a registered type or a deeper namespace under CS.
int NamespaceIndex(lua_State* L) {
    if (lua_type(L, 1) != LUA_TTABLE || lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    bool ok = false;
    {
        try {
            std::string full;
            // The table CS has no path, deeper ones carry theirs. CS.Game.UI first looks up
            // "Game", whose table stores that path, then "Game.UI". The raw read keeps a missing
            // path from calling NamespaceIndex again.
            if (lua_rawgetp(L, 1, &kPathKey) == LUA_TSTRING) {
                full = lua_tostring(L, -1);
                full += '.';
            }
            lua_pop(L, 1);
            full += lua_tostring(L, 2);
            bool isNamespace = false;
            // A type takes precedence over a namespace of the same full name.
            if (const TypeInfo* t = Runtime::TypeRegistry::FindTypeOrNamespace(full, isNamespace)) {
                Core::Of(L).binding->PushClass(L, *t);
            } else if (isNamespace) {
                lua_newtable(L);
                lua_pushlstring(L, full.data(), full.size());
                lua_rawsetp(L, -2, &kPathKey);
                lua_rawgetp(L, LUA_REGISTRYINDEX, &kNamespaceMeta);
                lua_setmetatable(L, -2);
            } else {
                lua_pushnil(L);
            }
            // Found classes and namespaces are stored under their key, so this function runs once
            // per name and table. Nil is not stored, and the name is looked up again next time.
            if (!lua_isnil(L, -1)) {
                lua_pushvalue(L, 2);
                lua_pushvalue(L, -2);
                lua_rawset(L, 1);
            }
            ok = true;
        } catch (...) {
            CaptureError();
        }
    }
    if (!ok)
        return RaiseCaptured(L);
    return 1;
}

// getmetatable answers false for the binding's metatables: their functions (the finalizer, the
// raw member lookups) are not for scripts to call with arguments of their choosing.
void LockMetatable(lua_State* L, int mt) {
    lua_pushboolean(L, 0);
    lua_setfield(L, mt, "__metatable");
}

// Whether every value of the table at idx is a function (members of instances are functions,
// or slots of fields and properties as light userdata).
bool OnlyFunctions(lua_State* L, int idx) {
    // `idx` must be absolute, since the loop pushes onto the stack. It runs to the end even after
    // a mismatch, because lua_next removes its key only when the table is exhausted. An empty
    // table gives true.
    bool only = true;
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        only = only && lua_type(L, -1) == LUA_TFUNCTION;
        lua_pop(L, 1);
    }
    return only;
}

// Runs the destructor by hand, which drops `holder`, because Lua only frees the memory. Clearing
// the magic makes InstanceAt refuse the userdata afterwards, so a second call or a late use from
// another finalizer finds no instance.
int Gc(lua_State* L) {
    if (Binding::Instance* in = Binding::ToInstance(L, 1)) {
        in->~Instance();
        in->magic = 0;
    }
    return 0;
}

// Two dead objects are equal, a dead and a living one are not, and two living ones are compared by
// address without regard to their types.
int Eq(lua_State* L) {
    Binding::Instance* a = Binding::ToInstance(L, 1);
    Binding::Instance* b = Binding::ToInstance(L, 2);
    bool eq = false;
    if (a && b) {
        bool la = Binding::Alive(*a), lb = Binding::Alive(*b);
        eq = (!la && !lb) || (la && lb && a->ptr == b->ptr);
    }
    lua_pushboolean(L, eq ? 1 : 0);
    return 1;
}

int ToString(lua_State* L) {
    Binding::Instance* in = Binding::ToInstance(L, 1);
    if (!in || !Binding::Alive(*in))
        lua_pushliteral(L, "null");
    else
        lua_pushstring(L, in->type->FullName().c_str());
    return 1;
}

// A dead object has length 0 instead of raising an error.
int Len(lua_State* L) {
    Binding::Instance* in = Binding::ToInstance(L, 1);
    lua_Integer n = 0;
    if (in && Binding::Alive(*in))
        if (const Runtime::ContainerOps* ops = in->type->Container())
            n = static_cast<lua_Integer>(ops->count(in->ptr));
    lua_pushinteger(L, n);
    return 1;
}

} // namespace

Binding::Binding(Core& core) : core_(core) {}
Binding::~Binding() = default;

// Each group is allocated on its own, so its address stays valid for the closures as more are
// added. The binding owns it, so it must outlive the use of those closures; the same goes for
// NewSlot.
Binding::MethodGroup& Binding::NewGroup() {
    return *groups_.emplace_back(std::make_unique<MethodGroup>());
}
Binding::Slot& Binding::NewSlot() {
    return *slots_.emplace_back(std::make_unique<Slot>());
}

Binding::Instance* Binding::ToInstance(lua_State* L, int idx) {
    return InstanceAt(L, idx);
}

// Gives the object as `type`, or CastTo's null when it isn't one. Liveness is not tested here;
// callers that need it ask Alive first.
void* Binding::CastInstance(const Instance& in, const TypeInfo& type) {
    if (in.type == &type)
        return in.ptr;
    return in.type->CastTo(in.ptr, type);
}

bool Binding::Alive(const Instance& in) {
    return !in.alive || in.alive(in.aliveArg);
}

const TypeInfo& Binding::InstanceType(const Instance& in) {
    return *in.type;
}

const std::shared_ptr<void>& Binding::Holder(const Instance& in) {
    return in.holder;
}

// The type of a class table made by PushClass, null for anything else. lua_getmetatable pushes
// nothing when there is no metatable, so the early return leaves the stack balanced.
const TypeInfo* Binding::ClassOf(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE || !lua_getmetatable(L, idx))
        return nullptr;
    const TypeInfo* type = nullptr;
    if (lua_rawgetp(L, -1, &kClassType) == LUA_TLIGHTUSERDATA)
        type = static_cast<const TypeInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return type;
}

// Creates the registry tables and the global CS. It comes before AddObjectMethod, PushObject and
// PushClass, which index those tables without checking that they exist.
void Binding::Install(lua_State* L) {
    lua_newtable(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kObjectMethods);
    lua_newtable(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kMetatables);
    lua_newtable(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kClasses);
    // Weak values let the cache find an object's userdata without keeping it from being collected.
    // Lua clears such entries before it runs finalizers, so PushObject can't get a finalized
    // userdata from here.
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCache);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, NamespaceIndex);
    lua_setfield(L, -2, "__index");
    LockMetatable(L, lua_gettop(L));
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kNamespaceMeta);
    lua_newtable(L);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kNamespaceMeta);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "CS");
}

// Stores only the pointer, so `method` must outlive the Lua state's use of it. All types share
// this one table, so a method added now also appears on objects whose metatable already exists;
// the same name replaces the earlier method.
void Binding::AddObjectMethod(lua_State* L, const std::string& name, const ObjectMethod* method) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectMethods);
    lua_pushlightuserdata(L, const_cast<ObjectMethod*>(method));
    lua_pushcclosure(L, CallObjectMethod, 1);
    lua_setfield(L, -2, name.c_str());
    lua_pop(L, 1);
}

// Leaves one new table on the stack with the public members of `type` and its bases, either static
// or instance ones. It walks from the most derived type up and the first owner of a name keeps it,
// so derived members hide inherited ones. Within a type, methods come before fields, properties
// and events.
void Binding::BuildMembers(lua_State* L, const TypeInfo& type, bool statics) {
    lua_newtable(L);
    int members = lua_gettop(L);
    auto has = [&](const std::string& name) {
        bool present = lua_getfield(L, members, name.c_str()) != LUA_TNIL;
        lua_pop(L, 1);
        return present;
    };
    for (const TypeInfo* t = &type; t; t = t->BaseType()) {
        for (const MethodInfo& m : t->DeclaredMethods()) {
            if (!m.IsPublic() || m.IsStatic() != statics || has(m.Name()))
                continue;
            MethodGroup& g = NewGroup();
            g.name = m.Name();
            g.isStatic = statics;
            // Gathers all overloads at the first one met; `has` then skips the others. Only this
            // type's methods join, so Derived.Set(int) hides Base.Set(string) instead of
            // overloading it. `m` itself always matches, so Seal gets a filled list.
            for (const MethodInfo& o : t->DeclaredMethods())
                if (o.Name() == m.Name() && o.IsPublic() && o.IsStatic() == statics)
                    g.overloads.push_back(&o);
            g.Seal();
            lua_pushlightuserdata(L, &g);
            lua_pushcclosure(L, CallMethod, 1);
            lua_setfield(L, members, m.Name().c_str());
        }
        auto addFields = [&](std::span<const FieldInfo> fields) {
            for (const FieldInfo& f : fields) {
                if (!f.IsPublic() || f.IsStatic() != statics || has(f.Name()))
                    continue;
                Slot& s = NewSlot();
                s.field = &f;
                lua_pushlightuserdata(L, &s);
                lua_setfield(L, members, f.Name().c_str());
            }
        };
        addFields(t->DeclaredFields());
        addFields(t->DeclaredProperties());
        for (const EventInfo& e : t->DeclaredEvents()) {
            if (!e.IsPublic() || e.IsStatic() != statics || has(e.Name()))
                continue;
            Slot& s = NewSlot();
            s.event = &e;
            lua_pushlightuserdata(L, &s);
            lua_pushcclosure(L, CallEvent, 1);
            lua_setfield(L, members, e.Name().c_str());
        }
    }
}

// Leaves the metatable for objects of `type` on the stack, building it on first use and keeping it
// in the registry by the type's address.
void Binding::PushMetatable(lua_State* L, const TypeInfo& type) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kMetatables);
    if (lua_rawgetp(L, -1, &type) == LUA_TTABLE) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    int mt = lua_gettop(L);
    BuildMembers(L, type, false);
    int members = lua_gettop(L);
    lua_pushvalue(L, members);
    lua_pushcclosure(L, NewIndex, 1);
    lua_setfield(L, mt, "__newindex");
    // An object with a public instance method Invoke can be called like a function. Lua passes the
    // object as first argument to __call, which is just where CallMethod expects self.
    if (lua_getfield(L, members, "Invoke") == LUA_TFUNCTION)
        lua_setfield(L, mt, "__call");
    else
        lua_pop(L, 1);
    if (!type.Container() && OnlyFunctions(L, members)) {
        // Every member is a function (no field, no property, no element): the members table
        // itself answers obj.Name without a call into C, and what it lacks falls to the methods
        // every object answers (a table of functions by name) and then to nil, as Index does.
        lua_createtable(L, 0, 1);
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kObjectMethods);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, members);
        lua_setfield(L, mt, "__index");
    } else {
        // The closure takes the members table off the stack, as lua_setfield does in the other
        // branch, so both end with the metatable on top.
        lua_pushcclosure(L, Index, 1);
        lua_setfield(L, mt, "__index");
    }
    // Lua marks a userdata for finalization when its metatable is set, and only if __gc is already
    // there, so the field must be in place before PushObject attaches the table.
    lua_pushcfunction(L, Gc);
    lua_setfield(L, mt, "__gc");
    lua_pushcfunction(L, Eq);
    lua_setfield(L, mt, "__eq");
    lua_pushcfunction(L, ToString);
    lua_setfield(L, mt, "__tostring");
    if (type.Container()) {
        lua_pushcfunction(L, Len);
        lua_setfield(L, mt, "__len");
    }
    lua_pushstring(L, type.FullName().c_str());
    lua_setfield(L, mt, "__name");
    LockMetatable(L, mt);
    // Index mt - 1 still holds the registry table of metatables from the start. Storing the new
    // one there and removing that table leaves only the metatable.
    lua_pushvalue(L, mt);
    lua_rawsetp(L, mt - 1, &type);
    lua_remove(L, mt - 1);
}

// Pushes the object as userdata, or nil when it is null or already dead. A cached object comes
// back as the same userdata, so scripts can use it as a table key.
void Binding::PushObject(lua_State* L, std::shared_ptr<void> instance, const TypeInfo& type,
                         Runtime::ScriptAliveFn alive, const void* aliveArg) {
    if (!instance || (alive && !alive(aliveArg))) {
        lua_pushnil(L);
        return;
    }
    void* ptr = instance.get();
    // Value types get a new userdata on each push, so they have no shared identity to keep.
    bool cached = !type.IsValueType();
    if (cached) {
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kCache);
        if (lua_rawgetp(L, -1, ptr) == LUA_TUSERDATA) {
            Instance* in = ToInstance(L, -1);
            // The cache is keyed by address alone, and one address may be pushed under two types,
            // as with an object and its first member. On a mismatch a new userdata is made and
            // takes over the entry.
            if (in && in->type == &type) {
                lua_remove(L, -2);
                return;
            }
        }
        lua_pop(L, 1);
    }
    PushMetatable(L, type);
    auto* in = static_cast<Instance*>(lua_newuserdatauv(L, sizeof(Instance), 0));
    // Filled in before the metatable is attached, so neither Gc nor a member access can meet
    // uninitialized memory.
    new (in) Instance{kMagic, &type, ptr, alive, aliveArg, std::move(instance)};
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_remove(L, -2); // metatable
    if (cached) {
        lua_pushvalue(L, -1);
        lua_rawsetp(L, -3, ptr);
        lua_remove(L, -2); // cache
    }
}

// Leaves the class table of `type` on the stack, the same one each time. Static members are
// resolved through its metatable, while enum values and nested classes already looked up are plain
// entries.
void Binding::PushClass(lua_State* L, const TypeInfo& type) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kClasses);
    if (lua_rawgetp(L, -1, &type) == LUA_TTABLE) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    int cls = lua_gettop(L);
    for (const auto& e : type.EnumMembers()) {
        lua_pushinteger(L, static_cast<lua_Integer>(e.value));
        lua_setfield(L, cls, e.name.c_str());
    }
    lua_newtable(L);
    int mt = lua_gettop(L);
    BuildMembers(L, type, true);
    // Two closures need the members table: StaticIndex takes this copy together with the type,
    // StaticNewIndex takes the original.
    lua_pushvalue(L, -1);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(&type));
    lua_pushcclosure(L, StaticIndex, 2);
    lua_setfield(L, mt, "__index");
    lua_pushcclosure(L, StaticNewIndex, 1);
    lua_setfield(L, mt, "__newindex");
    // Without __call the class can't be constructed from Lua: this applies to abstract types and
    // to those with no public constructor.
    if (!type.Constructors().empty() && !type.IsAbstract()) {
        MethodGroup& g = NewGroup();
        g.name = type.Name();
        g.isStatic = true;
        for (const MethodInfo& c : type.Constructors())
            if (c.IsPublic())
                g.overloads.push_back(&c);
        if (!g.overloads.empty()) {
            g.Seal();
            lua_pushlightuserdata(L, &g);
            lua_pushcclosure(L, Construct, 1);
            lua_setfield(L, mt, "__call");
        }
    }
    lua_pushstring(L, type.FullName().c_str());
    lua_setfield(L, mt, "__name");
    // ClassOf reads this to turn a class table back into its type. It sits in the metatable, which
    // getmetatable does not hand to scripts.
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(&type));
    lua_rawsetp(L, mt, &kClassType);
    LockMetatable(L, mt);
    lua_setmetatable(L, cls);
    lua_pushvalue(L, cls);
    lua_rawsetp(L, cls - 1, &type);
    lua_remove(L, cls - 1);
}

} // namespace Lua
