// The scheduler's per-frame step (update handlers, then the timer walk) with 10,000 timers and
// 1,000 update handlers, beside the plainest equivalent: a std::list of timers with std::function
// tasks and a vector of std::function handlers. "allocs/frame" counts calls of operator new during
// the measured frames (replaced below); a frame in which no timer is due must allocate nothing.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <new>
#include <vector>

#include "foundation/scheduler/Scheduler.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"

namespace {
std::atomic<long> gAllocations{0};
}

// GCC takes the malloc/free pairing of these replacements for a new/free mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using Orbina::Framework::Schedulers::Scheduler;

constexpr float kFrame = 1.0f / 60.0f;

int gSink = 0;

// The scheduler with its timers; `dueEveryFrame` makes every timer fire every frame.
// Arguments: timers, update handlers.
void RunScheduler(benchmark::State& state, bool dueEveryFrame) {
    const auto kTimers = state.range(0);
    const auto kHandlers = state.range(1);
    Engine::Debug::SetStdoutEnabled(false);
    Engine::Player player;
    auto scheduler = Scheduler::Instance();
    for (int i = 0; i < kHandlers; ++i) {
        scheduler->UpdateEvent().Add([] { ++gSink; });
    }
    for (int i = 0; i < kTimers; ++i) {
        if (dueEveryFrame) {
            scheduler->Repeat(0.0f, [] { ++gSink; });
        } else {
            scheduler->Repeat(1e9f, [] { ++gSink; });
        }
    }
    player.Step(kFrame); // starts the scheduler; the frame delta stays kFrame
    const long before = gAllocations.load();
    for (auto _ : state) {
        scheduler->Update();
    }
    const long allocations = gAllocations.load() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["timers"] = static_cast<double>(scheduler->TimerCount());
    benchmark::DoNotOptimize(gSink);
}

struct PlainTimer {
    float delay;
    float residueTime;
    std::function<void()> task;
};

void RunPlainList(benchmark::State& state, bool dueEveryFrame) {
    const auto kTimers = state.range(0);
    const auto kHandlers = state.range(1);
    std::vector<std::function<void()>> handlers;
    for (int i = 0; i < kHandlers; ++i) {
        handlers.emplace_back([] { ++gSink; });
    }
    std::list<PlainTimer> timers;
    const float delay = dueEveryFrame ? 0.0f : 1e9f;
    for (int i = 0; i < kTimers; ++i) {
        timers.push_back(PlainTimer{delay, delay, [] {
                                        ++gSink;
                                    }});
    }
    const long before = gAllocations.load();
    for (auto _ : state) {
        for (const auto& h : handlers) {
            h();
        }
        for (auto& t : timers) {
            t.residueTime -= kFrame;
            if (t.residueTime <= 0) {
                t.task();
                t.residueTime = t.delay;
            }
        }
    }
    const long allocations = gAllocations.load() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["timers"] = static_cast<double>(timers.size());
    benchmark::DoNotOptimize(gSink);
}

void BM_Scheduler_NoTimerDue(benchmark::State& state) {
    RunScheduler(state, false);
}
void BM_PlainList_NoTimerDue(benchmark::State& state) {
    RunPlainList(state, false);
}
void BM_Scheduler_EveryTimerDue(benchmark::State& state) {
    RunScheduler(state, true);
}
void BM_PlainList_EveryTimerDue(benchmark::State& state) {
    RunPlainList(state, true);
}

// The full load, then its two halves apart.
#define ORBINA_SIZES ->Args({10000, 1000})->Args({10000, 0})->Args({0, 1000})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Scheduler_NoTimerDue) ORBINA_SIZES;
BENCHMARK(BM_PlainList_NoTimerDue) ORBINA_SIZES;
BENCHMARK(BM_Scheduler_EveryTimerDue)->Args({10000, 1000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainList_EveryTimerDue)->Args({10000, 1000})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
