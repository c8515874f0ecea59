// Per-frame call into Lua (Update) through a typed delegate (as std::function, and held directly
// as the frame loop holds it) vs a hand-written lua_pcall, and a bound method call from Lua
// (obj:Method(x), on a type of methods only and on a type with a field) vs a hand-written userdata
// metatable method, on the same machine. Prints the ratios at the end (medians of interleaved
// rounds; above 1.0 means ours is slower).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/lua/LuaCore.h"
#include "platform/lua/LuaEnv.h"

namespace BenchTypes {
class Accumulator {
public:
    double Method(double x) { return sum_ += x; }

private:
    double sum_ = 0;
};
ORBINA_TYPE(Accumulator, "BenchTypes.Accumulator", "lua_bench") {
    ORBINA_METHOD(Method);
}
// The same method on a type that also has a field: its members are looked up by a C function
// (a field needs the object), not by the members table alone.
class FieldAccumulator {
public:
    double Method(double x) { return sum_ += x; }
    int count = 0;

private:
    double sum_ = 0;
};
ORBINA_TYPE(FieldAccumulator, "BenchTypes.FieldAccumulator", "lua_bench") {
    ORBINA_METHOD(Method);
    ORBINA_FIELD(count);
}
} // namespace BenchTypes

namespace {

constexpr int kLoop = 1000; // method calls per run of the Lua loop

struct Hand {
    double sum = 0;
};

int HandMethod(lua_State* L) {
    auto* h = static_cast<Hand*>(luaL_checkudata(L, 1, "BenchHand"));
    double x = luaL_checknumber(L, 2);
    lua_pushnumber(L, h->sum += x);
    return 1;
}

struct Fixture {
    Lua::LuaEnv env;
    lua_State* L;
    int updateRef;
    std::function<void(float, float)> update;
    Lua::LuaCallable<void(float, float)> held;
    std::function<void(int)> runBound, runBoundWithField, runHand;

    Fixture() : L(env.State()) {
        env.DoString("local t = 0\nfunction Update(dt, unscaled) t = t + dt end");
        lua_getglobal(L, "Update");
        updateRef = luaL_ref(L, LUA_REGISTRYINDEX);
        update = env.GetDelegate<void(float, float)>("Update");
        held = env.GetCallable<void(float, float)>("Update");

        // The hand-written userdata with a metatable whose __index is its method table.
        new (lua_newuserdatauv(L, sizeof(Hand), 0)) Hand();
        luaL_newmetatable(L, "BenchHand");
        lua_newtable(L);
        lua_pushcfunction(L, HandMethod);
        lua_setfield(L, -2, "Method");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "hand");

        env.Global().Set("bound", std::make_shared<BenchTypes::Accumulator>());
        env.Global().Set("boundWithField", std::make_shared<BenchTypes::FieldAccumulator>());
        env.DoString(R"(
            function RunBound(n) local o, x = bound, 0 for i = 1, n do x = o:Method(i) end return x end
            function RunBoundWithField(n)
                local o, x = boundWithField, 0 for i = 1, n do x = o:Method(i) end return x
            end
            function RunHand(n) local o, x = hand, 0 for i = 1, n do x = o:Method(i) end return x end
        )");
        runBound = env.GetDelegate<void(int)>("RunBound");
        runBoundWithField = env.GetDelegate<void(int)>("RunBoundWithField");
        runHand = env.GetDelegate<void(int)>("RunHand");
    }

    void HandUpdate(float dt, float unscaled) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, updateRef);
        lua_pushnumber(L, dt);
        lua_pushnumber(L, unscaled);
        if (lua_pcall(L, 2, 0, 0) != LUA_OK)
            lua_pop(L, 1);
    }
    // The same with the traceback handler the binding keeps at slot 1: the price of an error
    // report with its traceback, which the plain form above does not give.
    void HandUpdateWithHandler(float dt, float unscaled) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, updateRef);
        lua_pushnumber(L, dt);
        lua_pushnumber(L, unscaled);
        if (lua_pcall(L, 2, 0, Lua::HasMessageHandler(L) ? 1 : 0) != LUA_OK)
            lua_pop(L, 1);
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_UpdateHandWritten(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state)
        f.HandUpdate(0.016f, 0.016f);
}
void BM_UpdateDelegate(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state)
        f.update(0.016f, 0.016f);
}
void BM_UpdateHeld(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state)
        f.held(0.016f, 0.016f);
}
// A Lua loop of kLoop method calls per iteration, run by the fixture's function `run`.
void BM_Method(benchmark::State& state, std::function<void(int)> Fixture::*run) {
    auto& f = F();
    for (auto _ : state)
        (f.*run)(kLoop);
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLoop,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateHandWritten);
BENCHMARK(BM_UpdateDelegate);
BENCHMARK(BM_UpdateHeld);
BENCHMARK_CAPTURE(BM_Method, HandWritten, &Fixture::runHand);
BENCHMARK_CAPTURE(BM_Method, Bound, &Fixture::runBound);
BENCHMARK_CAPTURE(BM_Method, BoundWithField, &Fixture::runBoundWithField);

// Nanoseconds per call of each side, measured in interleaved rounds (A B A B ...): the medians,
// and the median of each round's B/A (the pair ran back to back, so a load that changes between
// rounds shifts both sides of it alike).
struct Timing {
    double a, b, ratio;
};
template <class A, class B>
Timing Interleaved(A&& a, B&& b, int calls) {
    constexpr int kRounds = 101;
    std::vector<double> ta, tb, ratios;
    auto time = [calls](auto& fn) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
    };
    for (int round = 0; round < kRounds; ++round) {
        ta.push_back(time(a));
        tb.push_back(time(b));
        ratios.push_back(tb.back() / ta.back());
    }
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(ta), median(tb), median(ratios)};
}

void PrintRatios() {
    auto& f = F();
    constexpr int kCalls = 50'000;
    auto loop = [&](auto call) {
        return [&f, call] {
            for (int i = 0; i < kCalls; ++i)
                call(f);
        };
    };
    auto hand = loop([](Fixture& x) { x.HandUpdate(0.016f, 0.016f); });
    auto delegate = Interleaved(hand, loop([](Fixture& x) { x.update(0.016f, 0.016f); }), kCalls);
    auto held = Interleaved(hand, loop([](Fixture& x) { x.held(0.016f, 0.016f); }), kCalls);
    auto handler =
        Interleaved(hand, loop([](Fixture& x) { x.HandUpdateWithHandler(0.016f, 0.016f); }), kCalls);
    auto method = Interleaved([&] { f.runHand(kCalls); }, [&] { f.runBound(kCalls); }, kCalls);
    auto withField = Interleaved([&] { f.runHand(kCalls); }, [&] { f.runBoundWithField(kCalls); }, kCalls);
    std::printf(
        "\nUpdate: hand-written lua_pcall %.1f ns, typed delegate (std::function) %.1f ns, ratio %.2f\n",
        delegate.a, delegate.b, delegate.ratio);
    std::printf(
        "Update: hand-written lua_pcall %.1f ns, held as the frame loop holds it %.1f ns, ratio %.2f\n",
        held.a, held.b, held.ratio);
    std::printf("Update: hand-written lua_pcall %.1f ns, hand-written with the traceback handler %.1f ns, "
                "ratio %.2f\n",
                handler.a, handler.b, handler.ratio);
    std::printf(
        "obj:Method(x): hand-written metatable %.1f ns, bound from the registry %.1f ns, ratio %.2f\n",
        method.a, method.b, method.ratio);
    std::printf("obj:Method(x): hand-written metatable %.1f ns, bound on a type with a field %.1f ns, "
                "ratio %.2f\n",
                withField.a, withField.b, withField.ratio);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
