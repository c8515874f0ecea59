// A frame in which nothing new happens allocates nothing: the engine's per-frame lists are kept
// from frame to frame. Counted with a replaced global operator new.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "support/EngineHarness.h"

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

namespace EngineTests {
namespace {

using namespace Engine;

// Takes part in every per-frame phase without changing anything.
class Busy : public Behaviour {
public:
    long updates = 0;
    long lateUpdates = 0;
    long fixedUpdates = 0;
    void Update() override { ++updates; }
    void LateUpdate() override { ++lateUpdates; }
    void FixedUpdate() override { ++fixedUpdates; }
};

Coroutine WaitLong() {
    co_yield WaitForSeconds{1e6};
}

TEST(FrameAllocationTest, AnIdleFrameAllocatesNothing) {
    Orbina::Testing::EngineHarness engine;
    std::vector<std::shared_ptr<Busy>> behaviours;
    for (int i = 0; i < 50; ++i) {
        behaviours.push_back(GameObject::Create("busy")->AddComponent<Busy>().Lock());
    }
    behaviours.front()->StartCoroutine(WaitLong());
    long hookRuns = 0;
    for (auto phase : {Phase::Input, Phase::Animation, Phase::Audio, Phase::Tween, Phase::Rendering}) {
        engine.Player().AddPhaseHook(phase, [&hookRuns] { ++hookRuns; });
    }
    engine.StepFrames(3); // starts everything and lets the lists reach their size
    const long updatesBefore = behaviours.back()->updates;
    const long before = gAllocations.load();
    constexpr int kFrames = 20;
    for (int i = 0; i < kFrames; ++i) {
        engine.Player().Step(0.02f); // one fixed step a frame
    }
    const long allocations = gAllocations.load() - before;
    EXPECT_EQ(allocations, 0) << "allocations in " << kFrames << " idle frames";
    EXPECT_EQ(behaviours.back()->updates - updatesBefore, kFrames) << "the frames did run";
    EXPECT_GE(behaviours.back()->fixedUpdates, kFrames);
    EXPECT_EQ(behaviours.back()->lateUpdates, behaviours.back()->updates);
    EXPECT_EQ(hookRuns, 5L * (kFrames + 3));
}

} // namespace
} // namespace EngineTests
