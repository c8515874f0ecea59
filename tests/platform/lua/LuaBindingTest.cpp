/*
 * Exercises the binding that exposes registered C++ types to Lua scripts. The types at the top are
 * registered with ORBINA_TYPE and appear to scripts under CS by their full names; a test either
 * constructs them from Lua or puts a shared_ptr into the globals. Many assertions are written in
 * Lua and run through Check, after which the C++ side can read the same object to see what the
 * script changed. LiveDelegateCount tells whether Lua functions handed to C++ have been let go.
 * The cases that destroy engine objects also keep an EngineHarness alive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/lua/LuaEnv.h"
#include "support/EngineHarness.h"

namespace BindingTest {

enum class Mode { Slow = 1, Fast = 2 };
ORBINA_TYPE(Mode, "BindingTest.Mode", "lua_tests") {
    ORBINA_ENUM_VALUE(Slow);
    ORBINA_ENUM_VALUE(Fast);
}

struct Point {
    float x = 0, y = 0;
};
ORBINA_TYPE(Point, "BindingTest.Point", "lua_tests") {
    ORBINA_FIELD(x);
    ORBINA_FIELD(y);
}

class Shape {
public:
    virtual ~Shape() = default;
    virtual std::string Kind() const { return "shape"; }
    int sides = 0;
};
ORBINA_TYPE(Shape, "BindingTest.Shape", "lua_tests") {
    ORBINA_METHOD(Kind);
    ORBINA_FIELD(sides);
}

class Square : public Shape {
public:
    std::string Kind() const override { return "square"; }
};
ORBINA_TYPE(Square, "BindingTest.Square", "lua_tests") {
    // Square registers nothing but its base; Kind and sides reach scripts through Shape's
    // registration, and Kind still gives "square" because it is virtual.
    t.Base<Shape>();
}

class Counter {
public:
    Counter() = default;
    explicit Counter(int start) : total_(start) {}

    int Add(int v) { return total_ += v; }
    // The overloads return the name of the type they take, so a script can see which one the
    // binder chose.
    std::string Describe(int) const { return "int"; }
    std::string Describe(double) const { return "double"; }
    std::string Describe(const std::string& s) const { return "string:" + s; }
    std::string Describe(const std::shared_ptr<Shape>& s) const {
        return s ? "shape:" + s->Kind() : "shape:nil";
    }
    int Scale(int v, int factor, int offset) const { return v * factor + offset; }
    int Total() const { return total_; }
    void SetTotal(int v) { total_ = v; }
    void Fire(int v) { Changed.Raise(v); }
    int Handlers() const { return static_cast<int>(Changed.Count()); }
    void Each(int n, const std::function<void(int)>& f) const {
        for (int i = 0; i < n; ++i)
            f(i);
    }
    int Apply(const std::function<int(int)>& f, int v) const { return f(v); }
    Point Origin() const { return {1.5f, -2.0f}; }
    float Length(const Point& p) const { return p.x + p.y; }
    std::function<int(int)> Adder(int k) const {
        // k is captured by value, so the callable stays usable after Adder has returned and the
        // script has stored it.
        return [k](int v) {
            return v + k;
        };
    }
    int SumAll(const std::vector<int>& v) const {
        int s = 0;
        for (int x : v)
            s += x;
        return s;
    }
    void Fail() { throw Runtime::InvalidOperationException("boom"); }
    static int Twice(int v) { return 2 * v; }

    std::string name = "counter";
    Mode mode = Mode::Slow;
    Runtime::Event<int> Changed;
    static inline int created = 7;

private:
    int total_ = 0;
};
ORBINA_TYPE(Counter, "BindingTest.Counter", "lua_tests") {
    // Only the int constructor is listed, yet scripts also call Counter() with no arguments, which
    // the class's default constructor serves.
    t.Constructor<int>();
    ORBINA_METHOD(Add);
    t.Method<static_cast<std::string (Counter::*)(int) const>(&Counter::Describe)>("Describe");
    t.Method<static_cast<std::string (Counter::*)(double) const>(&Counter::Describe)>("Describe");
    t.Method<static_cast<std::string (Counter::*)(const std::string&) const>(&Counter::Describe)>("Describe");
    t.Method<static_cast<std::string (Counter::*)(const std::shared_ptr<Shape>&) const>(&Counter::Describe)>(
        "Describe");
    // The defaults fill the trailing parameters factor and offset. Scale(3) is 3 * 10 + 1 = 31,
    // Scale(3, 2) is 3 * 2 + 1 = 7 and Scale(3, 2, 0) is 6; v has no default and must be given.
    ORBINA_METHOD(Scale).Defaults({10, 1});
    ORBINA_PROPERTY(Total);
    ORBINA_METHOD(Fire);
    ORBINA_METHOD(Handlers);
    ORBINA_METHOD(Each);
    ORBINA_METHOD(Apply);
    ORBINA_METHOD(Origin);
    ORBINA_METHOD(Length);
    ORBINA_METHOD(Adder);
    ORBINA_METHOD(SumAll);
    ORBINA_METHOD(Fail);
    t.Method<&Counter::Twice>("Twice");
    ORBINA_FIELD(name);
    ORBINA_FIELD(mode);
    t.Field<&Counter::created>("created");
    t.Event<&Counter::Changed>("Changed");
}

class Probe : public Engine::Component {
public:
    int Ping() const { return 42; }
    static bool IsNull(const std::shared_ptr<Probe>& p) { return p == nullptr; }
};
ORBINA_TYPE(Probe, "BindingTest.Probe", "lua_tests") {
    ORBINA_METHOD(Ping);
    t.Method<&Probe::IsNull>("IsNull");
}

// Only methods: its members table answers lookups without a call into C.
class Tally {
public:
    int Add(int v) { return total_ += v; }

private:
    int total_ = 0;
};
ORBINA_TYPE(Tally, "BindingTest.Tally", "lua_tests") {
    ORBINA_METHOD(Add);
}

} // namespace BindingTest

namespace {

using BindingTest::Counter;
using Lua::LuaEnv;
using Lua::LuaException;
using Runtime::Boxed;

// Runs a chunk of asserts; a failing assert fails the test with Lua's message.
void Check(LuaEnv& env, std::string_view chunk) {
    try {
        env.DoString(chunk, "check");
    } catch (const LuaException& e) {
        ADD_FAILURE() << e.Message() << "\n" << e.StackTrace();
    }
}

TEST(LuaBindingTest, ConstructorsMethodsOverloadsAndDefaults) {
    LuaEnv env;
    // The object keeps its state between calls, so Add(2) then Add(3) gives 2 and 5. The two pcall
    // lines for Scale cover both ends of the argument range: none at all, and four where three is
    // the limit.
    Check(env, R"(
        local Counter = CS.BindingTest.Counter
        local c = Counter()
        assert(c:Add(2) == 2 and c:Add(3) == 5)
        assert(Counter(10):Add(1) == 11)
        assert(c:Describe(1) == "int", c:Describe(1))
        assert(c:Describe(1.5) == "double")
        assert(c:Describe("x") == "string:x")
        assert(c:Describe(CS.BindingTest.Square()) == "shape:square")
        assert(c:Scale(3) == 31 and c:Scale(3, 2) == 7 and c:Scale(3, 2, 0) == 6)
        assert(not pcall(c.Scale, c))
        assert(not pcall(c.Scale, c, 1, 2, 3, 4))
        assert(Counter.Twice(4) == 8)
        assert(c:SumAll({1, 2, 3}) == 6)
    )");
}

TEST(LuaBindingTest, FieldsPropertiesStaticsEnumsAndValues) {
    LuaEnv env;
    auto counter = std::make_shared<Counter>();
    env.Global().Set("c", counter);
    // p.x is overwritten with 4, so Length(p) is 4 + -2 = 2; the fresh Point starts at 0, 0 and
    // gives 1 after q.y = 1. Reading an unknown member gives nil, but writing one raises an error,
    // and so does a number assigned to the string field name.
    Check(env, R"(
        assert(c.name == "counter")
        c.name = "renamed"
        c.Total = 9
        assert(c.Total == 9)
        assert(c.mode == CS.BindingTest.Mode.Slow)
        c.mode = CS.BindingTest.Mode.Fast
        assert(CS.BindingTest.Counter.created == 7)
        CS.BindingTest.Counter.created = 8
        local p = c:Origin()
        assert(p.x == 1.5 and p.y == -2)
        p.x = 4
        assert(c:Length(p) == 2)
        local q = CS.BindingTest.Point()
        q.y = 1
        assert(c:Length(q) == 1)
        assert(c.NoSuchMember == nil)
        assert(not pcall(function() c.NoSuchMember = 1 end))
        assert(not pcall(function() c.name = 5 end))
        local s = CS.BindingTest.Square()
        s.sides = 4
        assert(s:Kind() == "square" and s.sides == 4)
        assert(tostring(s) == "BindingTest.Square")
    )");
    EXPECT_EQ(counter->name, "renamed");
    EXPECT_EQ(counter->Total(), 9);
    EXPECT_EQ(counter->mode, BindingTest::Mode::Fast);
    EXPECT_EQ(Counter::created, 8);
    // One object pushed twice is one userdata.
    env.Global().Set("again", counter);
    // rawequal skips any __eq metamethod, so true means the same userdata and not merely an equal
    // one.
    EXPECT_TRUE(env.DoString("return rawequal(c, again)").at(0).ToBoolean());
}

TEST(LuaBindingTest, EventsAddedAndRemovedFromLuaByTheSameFunction) {
    LuaEnv env;
    auto counter = std::make_shared<Counter>();
    env.Global().Set("c", counter);
    // Fire(1) runs both handlers and leaves 1 and -1. Removing h works because the same Lua
    // function is recognised when it is passed again, so Fire(2) adds only -2 and seen ends with
    // three entries.
    Check(env, R"(
        seen = {}
        local function h(v) seen[#seen + 1] = v end
        c:Changed("+", h)
        c:Changed("+", function(v) seen[#seen + 1] = -v end)
        c:Fire(1)
        c:Changed("-", h)
        c:Fire(2)
        assert(#seen == 3 and seen[1] == 1 and seen[2] == -1 and seen[3] == -2, #seen)
        assert(c:Handlers() == 1)
        assert(not pcall(c.Changed, c, "*", h))
    )");
    EXPECT_EQ(env.LiveDelegateCount(), 1); // the anonymous handler still in the event
    counter->Changed.Clear();
    // Clearing the event drops the last holder of the anonymous handler; the count falls without a
    // garbage collection being asked for.
    EXPECT_EQ(env.LiveDelegateCount(), 0);
}

TEST(LuaBindingTest, CallbacksTakeLuaFunctionsAndCallablesReachLua) {
    LuaEnv env;
    env.Global().Set("c", std::make_shared<Counter>());
    // Each counts from 0, so the third value stored is 2. A C++ callable works in Lua both as a
    // function and through Invoke, and can go back to C++ as an argument: Apply(add5, 10) is 15.
    // The error raised for i = 0 passes through Each's C++ loop and ends it, which is why the text
    // is "inner 0".
    Check(env, R"(
        local got = {}
        c:Each(3, function(i) got[#got + 1] = i end)
        assert(#got == 3 and got[3] == 2)
        assert(c:Apply(function(v) return v * 2 end, 4) == 8)
        local add5 = c:Adder(5)
        assert(add5(1) == 6 and add5:Invoke(2) == 7)
        assert(c:Apply(add5, 10) == 15)
        local ok, err = pcall(c.Each, c, 2, function(i) error("inner " .. i) end)
        assert(not ok and err:find("inner 0"), err)
    )");
    // Each and Apply keep nothing, so a function passed to them must be released by the time the
    // script ends, the failing one included.
    EXPECT_EQ(env.LiveDelegateCount(), 0);
}

TEST(LuaBindingTest, ACppExceptionSurfacesAsALuaErrorWithMessageAndTraceback) {
    LuaEnv env;
    env.Global().Set("c", std::make_shared<Counter>());
    // The true passed to find turns off pattern matching, since the dots in the type names would
    // otherwise match any character. The last call gives 5 as self, the mistake of writing a dot
    // for a colon.
    Check(env, R"(
        local ok, err = pcall(c.Fail, c)
        assert(not ok)
        assert(err:find("Orbina.Runtime.InvalidOperationException: boom", 1, true), err)
        assert(err:find("stack traceback:", 1, true), err)
        local ok2, err2 = pcall(c.Add, c, "text")
        assert(not ok2 and err2:find("Orbina.Runtime.ArgumentException", 1, true), err2)
        local ok3, err3 = pcall(c.Add, 5)
        assert(not ok3 and err3:find("call it with ':'", 1, true), err3)
    )");
    try {
        env.DoString("local x = 1\nc:Fail()", "Init");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ(e.Message(), "[string \"Init\"]:2: Orbina.Runtime.InvalidOperationException: boom");
        EXPECT_NE(e.StackTrace().find("stack traceback:"), std::string::npos);
    }
}

TEST(LuaBindingTest, ADestroyedEngineObjectReadsAsNil) {
    Orbina::Testing::EngineHarness engine;
    LuaEnv env;
    auto go = Engine::GameObject::Create("probe");
    auto probe = go->AddComponent<BindingTest::Probe>().Lock();
    ASSERT_TRUE(probe);
    env.Global().Set("probe", probe);
    Check(env, R"(
        assert(probe:Ping() == 42)
        assert(not CS.BindingTest.Probe.IsNull(probe))
        other = probe
    )");
    // The component goes with its game object. The local shared_ptr still keeps the C++ memory, so
    // what the script sees next comes from the destroyed state and not from a freed pointer.
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(go.Lock()));
    // The userdata itself lives on: it still equals its other reference, but prints as null, fails
    // on a method call and is passed to C++ as an empty pointer.
    Check(env, R"(
        assert(tostring(probe) == "null")
        local ok, err = pcall(probe.Ping, probe)
        assert(not ok and err:find("NullReferenceException", 1, true), err)
        assert(CS.BindingTest.Probe.IsNull(probe))
        assert(probe == other)
    )");
    env.Global().Set("again", probe);
    EXPECT_TRUE(env.Global().Get<Boxed>("again").IsNull());
}

// The same errors whether the members are found by the members table (a type of methods only) or
// by the lookup function (a type with fields).
TEST(LuaBindingTest, AWrongSelfOrArgumentsGiveTheSameErrorOnTypesWithAndWithoutFields) {
    Orbina::Testing::EngineHarness engine;
    LuaEnv env;
    env.Global().Set("tally", std::make_shared<BindingTest::Tally>());
    env.Global().Set("counter", std::make_shared<Counter>());
    env.Global().Set("shape", std::make_shared<BindingTest::Shape>());
    auto go = Engine::GameObject::Create("probe");
    env.Global().Set("probe", go->AddComponent<BindingTest::Probe>().Lock());
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(go.Lock()));
    int cookie = 0;
    // A light userdata is a bare address without a type of its own, so the binder has to tell it
    // from a bound object; what the address points at is unimportant.
    lua_pushlightuserdata(env.State(), &cookie);
    lua_setglobal(env.State(), "light");

    struct Case {
        const char* call; // `m` is the method, `o` its object
        const char* error;
    };
    // The InvalidCastException text stops at "BindingTest." because the rest is Tally or Counter,
    // depending on the object of the round.
    const Case cases[] = {
        {"m(nil, 1)", "Orbina.Runtime.NullReferenceException"},
        {"m({}, 1)", "call it with ':'"},
        {"m('text', 1)", "call it with ':'"},
        {"m(5, 1)", "call it with ':'"},
        {"m(light, 1)", "call it with ':'"},
        {"m(probe, 1)", "Orbina.Runtime.NullReferenceException"}, // destroyed
        {"m(shape, 1)", "Orbina.Runtime.InvalidCastException: 'Add' needs an instance of BindingTest."},
        {"m(o, 'x')", "Argument 1: an integer expected."},
        {"m(o, 1.5)", "Argument 1: an integer expected."},
        {"m(o)", "'Add' does not take 0 argument(s)."},
        {"m(o, 1, 2)", "'Add' does not take 2 argument(s)."},
    };
    for (const char* object : {"tally", "counter"}) {
        for (const Case& c : cases) {
            // The method is taken from a valid object first and then called with the wrong self or
            // arguments, so the lookup succeeds and only the call fails. pcall returns false and
            // the message, hence two results.
            std::string chunk = std::string("local o = ") + object +
                                "\nlocal m = o.Add\nreturn pcall(function() " + c.call + " end)";
            auto r = env.DoString(chunk);
            ASSERT_EQ(r.size(), 2u) << object << ": " << c.call;
            EXPECT_FALSE(r[0].ToBoolean()) << object << ": " << c.call;
            EXPECT_NE(r[1].ToString().find(c.error), std::string::npos)
                << object << ": " << c.call << " gave " << r[1].ToString();
        }
    }
    // Totals of 2 and 3 from a start of 0 show that none of the refused calls got as far as
    // running Add.
    Check(env, "assert(tally:Add(2) == 2 and counter:Add(3) == 3)");
}

TEST(LuaBindingTest, ATypeOfMethodsOnlyAnswersTheObjectMethodsAndNilForOtherKeys) {
    LuaEnv env;
    env.Global().Set("tally", std::make_shared<BindingTest::Tally>());
    Check(env, "assert(tally:Add(1) == 1)"); // its metatable is built
    // Added after: every object answers it, this one too.
    env.AddObjectMethod("Name",
                        [](const Boxed& o, std::span<const Boxed>) { return Boxed(o.Type().FullName()); });
    // getmetatable gives the metatable's __metatable field, here false, so a script gets no table
    // to change from it. Refused writes and calls leave the object alone: the earlier 1 plus 2 is
    // 3.
    Check(env, R"(
        assert(tally:Name() == "BindingTest.Tally")
        assert(tally.NoSuchMember == nil and tally[0] == nil and tally[true] == nil)
        assert(getmetatable(tally) == false)
        assert(not pcall(function() tally.Add = 1 end))
        assert(not pcall(function() tally() end))
        assert(tally:Add(2) == 3)
    )");
}

TEST(LuaBindingTest, TypesAreReachedByFullNameUnderCS) {
    LuaEnv env;
    Check(env, R"(
        assert(CS.BindingTest == CS.BindingTest)
        assert(CS.BindingTest.Mode.Fast == 2)
        assert(CS.NoSuchNamespace == nil)
        assert(CS.BindingTest.NoSuchType == nil)
        assert(not pcall(CS.BindingTest.Shape.Kind))
    )");
}

TEST(LuaBindingTest, GetterAndSetterDelegatesOfEngineValues) {
    LuaEnv env;
    // GetV and SetV share the local v as an upvalue, so a vector stored through one is what the
    // other returns next.
    env.DoString(R"(
        local v = CS.Vireo.Vector3()
        v.x, v.y, v.z = 1, 2, 3
        function GetV() return v end
        function SetV(x) v = x end
        function GetF() return 1.25 end
    )");
    auto get = env.GetDelegate<Engine::Vector3()>("GetV");
    auto set = env.GetDelegate<void(Engine::Vector3)>("SetV");
    ASSERT_TRUE(get && set);
    EXPECT_FLOAT_EQ(get().z, 3.0f);
    set(Engine::Vector3(4, 5, 6));
    EXPECT_FLOAT_EQ(get().x, 4.0f);
    EXPECT_FLOAT_EQ(env.GetDelegate<float()>("GetF")(), 1.25f);
}

} // namespace
