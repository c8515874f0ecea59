// The scheduler's per-frame step (update handlers, then the timer walk) with 10,000 timers and
// 1,000 update handlers, beside the plainest equivalent: a std::list of timers with std::function
// tasks and a vector of std::function handlers. "allocs/frame" counts calls of operator new during
// the measured frames (replaced below); a frame in which no timer is due must allocate nothing.
//
// Then the two side by side in one process, interleaved A B A B over several rounds of frames,
// printing the median frame of each and the ratio (scheduler / plain list, so below 1.0 means the
// scheduler is faster), for an idle frame and for one in which every timer is due, and the
// scheduler's allocations per idle frame; and the allocations of a whole idle engine frame with
// 1,000 behaviours and the scheduler's timers. `--no-compare` skips it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "../support/Interleaved.h"
#include "foundation/scheduler/Scheduler.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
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

// The plain equivalent's load and its frame.
class PlainLoad {
public:
    PlainLoad(long timerCount, long handlerCount, bool dueEveryFrame) {
        for (long i = 0; i < handlerCount; ++i) {
            handlers_.emplace_back([] { ++gSink; });
        }
        const float delay = dueEveryFrame ? 0.0f : 1e9f;
        for (long i = 0; i < timerCount; ++i) {
            timers_.push_back(PlainTimer{delay, delay, [] {
                                             ++gSink;
                                         }});
        }
    }
    void Frame() {
        for (const auto& h : handlers_) {
            h();
        }
        for (auto& t : timers_) {
            t.residueTime -= kFrame;
            if (t.residueTime <= 0) {
                t.task();
                t.residueTime = t.delay;
            }
        }
    }
    std::size_t TimerCount() const { return timers_.size(); }

private:
    std::vector<std::function<void()>> handlers_;
    std::list<PlainTimer> timers_;
};

void RunPlainList(benchmark::State& state, bool dueEveryFrame) {
    PlainLoad load(state.range(0), state.range(1), dueEveryFrame);
    const long before = gAllocations.load();
    for (auto _ : state) {
        load.Frame();
    }
    const long allocations = gAllocations.load() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["timers"] = static_cast<double>(load.TimerCount());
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

// --- interleaved ---

template <class Frame>
double MicrosPerFrame(int frames, Frame frame) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        frame();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
           frames;
}

void Compare(bool dueEveryFrame, int timerCount, int handlerCount, int rounds, int frames) {
    Engine::Player player;
    auto scheduler = Scheduler::Instance();
    const float delay = dueEveryFrame ? 0.0f : 1e9f;
    for (int i = 0; i < handlerCount; ++i) {
        scheduler->UpdateEvent().Add([] { ++gSink; });
    }
    for (int i = 0; i < timerCount; ++i) {
        scheduler->Repeat(delay, [] { ++gSink; });
    }
    player.Step(kFrame);

    PlainLoad load(timerCount, handlerCount, dueEveryFrame);
    auto plainFrame = [&] {
        load.Frame();
    };

    std::vector<double> ours;
    std::vector<double> plain;
    long allocations = 0;
    for (int round = 0; round < rounds; ++round) {
        const long before = gAllocations.load();
        ours.push_back(MicrosPerFrame(frames, [&] { scheduler->Update(); }));
        allocations += gAllocations.load() - before;
        plain.push_back(MicrosPerFrame(frames, plainFrame));
    }
    const double a = Orbina::Bench::Median(ours);
    const double b = Orbina::Bench::Median(plain);
    std::printf(
        "%s, %d timers, %d handlers, median of %d rounds: scheduler %.1f us, plain list %.1f us, ratio "
        "(scheduler / plain) %.2fx, allocations per frame %.2f\n",
        dueEveryFrame ? "every timer due" : "idle frame", timerCount, handlerCount, rounds, a, b, a / b,
        static_cast<double>(allocations) / (static_cast<double>(rounds) * frames));
    scheduler->UpdateEvent().Clear();
    benchmark::DoNotOptimize(gSink);
}

class Idle : public Engine::Behaviour {
public:
    void Update() override { ++gSink; }
    void LateUpdate() override { ++gSink; }
};

void CountEngineFrameAllocations(int behaviours, int timerCount, int frames) {
    Engine::Player player;
    auto scheduler = Scheduler::Instance();
    for (int i = 0; i < timerCount; ++i) {
        scheduler->Repeat(1e9f, [] { ++gSink; });
    }
    for (int i = 0; i < behaviours; ++i) {
        Engine::GameObject::Create("idle")->AddComponent<Idle>();
    }
    for (int i = 0; i < 3; ++i) {
        player.Step(kFrame);
    }
    const long before = gAllocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        player.Step(kFrame);
    }
    const double micros =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / frames;
    std::printf("engine frame, %d behaviours, %d timers: %.1f us, allocations per frame %.2f\n", behaviours,
                timerCount, micros, static_cast<double>(gAllocations.load() - before) / frames);
}

} // namespace

int main(int argc, char** argv) {
    const bool compare = !Orbina::Bench::TakeFlag(argc, argv, "--no-compare");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (compare) {
        Engine::Debug::SetStdoutEnabled(false);
        Compare(false, 10000, 1000, 15, 200);
        Compare(true, 10000, 1000, 15, 100);
        CountEngineFrameAllocations(1000, 10000, 200);
    }
    return 0;
}
