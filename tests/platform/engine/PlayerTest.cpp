/*
 * Drives the player frame by frame and checks what a frame does and in which order. Recorder
 * components and hooks append names to a shared call log, which tests clear after setup so that
 * only the calls under test remain. Step takes the frame's length in seconds, which decides how
 * many fixed steps run before the other phases. The later tests cover quitting, tearing the player
 * down, and routines that are bound to a behaviour's enabled state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "LifecycleRecorder.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Time.h"
#include "platform/runtime/MainThread.h"
#include "support/EngineHarness.h"

namespace EngineTests {
namespace {

using ::testing::ElementsAre;
using namespace Engine;

class PlayerTest : public Orbina::Testing::EngineTest {
protected:
    // Shared so that the recorders and the test use one log, which can still be read after the
    // objects are destroyed.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
};

// Counts fixed steps and checks the clock inside them.
class FixedCounter : public Behaviour {
public:
    int steps = 0;
    bool clockOk = true;
    void FixedUpdate() override {
        ++steps;
        // Once false, the flag stays false, so a single bad step is still seen at the end.
        clockOk = clockOk && Time::InFixedTimeStep() && Time::DeltaTime() == Time::FixedDeltaTime();
    }
};

TEST(PlayerFixedStepTest, FixedStepsPerFrameCarryTheRemainder) {
    struct Case {
        float delta;
        std::vector<int> stepsPerFrame;
    };
    // The fixed step is 0.02. At 0.03 a frame runs one step and keeps 0.01, so the next has 0.04
    // and runs two. In the last row, frames of 1/3 leave about 0.0133 after 16 steps, then 0.0067
    // after 17, and three frames make 50 steps.
    const Case cases[] = {
        {0.005f, {0, 0, 0, 1, 0, 0, 0, 1}},
        {0.02f, {1, 1, 1, 1}},
        {0.1f, {5, 5, 5}},
        {0.03f, {1, 2, 1, 2}},
        // A frame adds at most a third of a second: 16 steps, and the remainder carries.
        {1.0f, {16, 17, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        // A new engine for each case keeps one case's remainder out of the next.
        Orbina::Testing::EngineHarness engine;
        auto counter = GameObject::Create("counter")->AddComponent<FixedCounter>();
        engine.Step(0.0f); // starts it without a fixed step
        std::vector<int> seen;
        for (std::size_t i = 0; i < c.stepsPerFrame.size(); ++i) {
            int before = counter->steps;
            engine.Step(c.delta);
            seen.push_back(counter->steps - before);
        }
        EXPECT_EQ(seen, c.stepsPerFrame);
        EXPECT_TRUE(counter->clockOk);
    }
}

TEST_F(PlayerTest, ClockAdvancesWithScaledAndUnscaledTime) {
    Step(0.1f);
    EXPECT_EQ(Time::FrameCount(), 1);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.1f);
    // Halving the scale makes the second frame count 0.05, so scaled time is 0.1 + 0.05 = 0.15
    // while unscaled time is 0.2. A fixed step of 0.02 then takes 0.02 / 0.5 = 0.04 of unscaled
    // time.
    Time::SetTimeScale(0.5f);
    Step(0.1f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
    EXPECT_NEAR(Time::TimeSinceStart(), 0.15, 1e-6);
    EXPECT_NEAR(Time::UnscaledTime(), 0.2, 1e-6);
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 0.2, 1e-6);
    EXPECT_FLOAT_EQ(Time::FixedUnscaledDeltaTime(), 0.04f);
    EXPECT_FALSE(Time::InFixedTimeStep());

    // A negative scale is refused with an error and the former 0.5 stays.
    Time::SetTimeScale(-1.0f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.5f);
    EXPECT_TRUE(HasLog("timeScale is out of range", LogType::Error));

    // At scale zero, frames add no scaled time, so five of them run no fixed step.
    Time::SetTimeScale(0.0f);
    auto counter = GameObject::Create("c")->AddComponent<FixedCounter>();
    StepFrames(5, 0.1f);
    EXPECT_EQ(counter->steps, 0);
    // A step of zero would never use up a frame's time; the setter raises it to 0.0001.
    Time::SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.0001f);
}

// Destroys a victim (at once) and then itself (at the end of the frame) from its Update.
class Destroyer : public Behaviour {
public:
    Ref<Engine::GameObject> victim;
    void Update() override {
        // Does nothing until a test sets the victim, so both objects can be started first.
        // Destroying itself is deferred, which keeps this object valid until Update returns.
        if (victim) {
            Object::DestroyImmediate(victim);
            Object::Destroy(this);
        }
    }
};

TEST_F(PlayerTest, DestroyedDuringAPhaseIsSkippedAndSelfDestroyIsSafe) {
    auto destroyer = GameObject::Create("d")->AddComponent<Destroyer>();
    auto victim = GameObject::Create("v");
    victim->AddComponent<Recorder>(calls, "v");
    // Starts both objects. Steps of 0.001 stay below the fixed step, so no FixedUpdate enters the
    // log.
    Step(0.001f);
    calls->clear();
    destroyer->victim = victim;
    Step(0.001f);
    // The log has no "v.Update": the victim was destroyed earlier in the same phase, and the loop
    // must not call it afterwards.
    EXPECT_THAT(*calls, ElementsAre("v.OnDisable", "v.OnDestroy"));
    EXPECT_FALSE(victim);
    EXPECT_FALSE(destroyer);
}

TEST_F(PlayerTest, PhasesRunInFrameOrder) {
    auto go = GameObject::Create("a");
    go->AddComponent<Recorder>(calls, "a");
    Step(0.02f); // started
    calls->clear();
    auto& player = Harness().Player();
    for (auto [phase, name] :
         {std::pair{Phase::FixedStep, "hook.FixedStep"}, std::pair{Phase::Input, "hook.Input"},
          std::pair{Phase::Animation, "hook.Animation"}, std::pair{Phase::Audio, "hook.Audio"},
          std::pair{Phase::Tween, "hook.Tween"}, std::pair{Phase::Rendering, "hook.Rendering"}}) {
        // The init-capture copies the name into the lambda; before C++20 a structured binding
        // can't be captured directly.
        player.AddPhaseHook(phase, [this, n = std::string(name)] { calls->push_back(n); });
    }
    Runtime::MainThread::Post([this] { calls->push_back("queue.Drain"); });
    // Exactly one fixed step fits into 0.02, so FixedUpdate and its hook appear once. The posted
    // action runs last, after rendering.
    Step(0.02f);
    EXPECT_THAT(*calls,
                ElementsAre("a.FixedUpdate", "hook.FixedStep", "hook.Input", "a.Update", "hook.Animation",
                            "hook.Audio", "hook.Tween", "a.LateUpdate", "hook.Rendering", "queue.Drain"));
}

TEST_F(PlayerTest, HooksCanBeRemovedAndTheirExceptionsAreLogged) {
    auto& player = Harness().Player();
    int runs = 0;
    int id = player.AddPhaseHook(Phase::Input, [&runs] { ++runs; });
    // Stands between two other hooks to show that its exception is logged and does not keep the
    // later hook from running.
    player.AddPhaseHook(Phase::Input, [] { throw Runtime::InvalidOperationException("hook broke"); });
    int after = 0;
    player.AddPhaseHook(Phase::Input, [&after] { ++after; });
    Step();
    EXPECT_TRUE(player.RemovePhaseHook(id));
    EXPECT_FALSE(player.RemovePhaseHook(id));
    Step();
    // The first hook ran only in the frame before its removal; the last one ran in both.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(after, 2);
    EXPECT_TRUE(HasLog("hook broke", LogType::Exception));
}

TEST_F(PlayerTest, StopHooksRunFirstWhenThePlayerGoes) {
    auto go = GameObject::Create("a");
    go->AddComponent<Recorder>(calls, "a");
    Step();
    calls->clear();
    auto& player = Harness().Player();
    // Stop hooks run while the scene and the main thread are still usable. The hook added from
    // inside this one goes to the end of the list, after "stop2", and still runs in the same
    // shutdown.
    player.AddStopHook([this, &player] {
        calls->push_back(std::string("stop1 sees a: ") + (GameObject::Find("a") ? "yes" : "no"));
        calls->push_back(std::string("main thread set: ") +
                         (Runtime::MainThread::IsMainThread() ? "yes" : "no"));
        player.AddStopHook([this] { calls->push_back("stop3, added by stop1"); });
    });
    player.AddStopHook([] { throw Runtime::InvalidOperationException("stop hook broke"); });
    player.AddStopHook([this] { calls->push_back("stop2"); });
    // A null hook is refused when it is added, not when the player stops.
    EXPECT_THROW(player.AddStopHook(nullptr), Runtime::ArgumentNullException);
    Harness().RestartPlayer();
    EXPECT_THAT(*calls, ElementsAre("stop1 sees a: yes", "main thread set: yes", "stop2",
                                    "stop3, added by stop1", "a.OnDisable", "a.OnDestroy"));
    EXPECT_TRUE(HasLog("stop hook broke", LogType::Exception));
    // The new Player has none of them.
    calls->clear();
    Harness().RestartPlayer();
    EXPECT_TRUE(calls->empty());
}

TEST_F(PlayerTest, FocusPauseAndQuitReachBehaviours) {
    auto go = GameObject::Create("a");
    go->AddComponent<Recorder>(calls, "a");
    auto off = GameObject::Create("off");
    off->AddComponent<Recorder>(calls, "off");
    off->SetActive(false);
    // Clearing after the deactivation drops the calls it caused.
    calls->clear();
    auto& player = Harness().Player();
    player.SetFocus(false);
    player.SetPause(true);
    EXPECT_THAT(*calls, ElementsAre("a.Focus(false)", "a.Pause(true)"));

    calls->clear();
    PlayerPrefs::SetInt("quitKey", 5);
    auto prefsFile = Harness().PersistentPath() / PlayerPrefs::kFileName;
    EXPECT_FALSE(std::filesystem::exists(prefsFile));
    // Quit only asks; the next Step carries it out, saves the preferences and tells inactive
    // objects too, unlike focus and pause.
    Application::Quit();
    EXPECT_FALSE(player.HasQuit());
    Step();
    EXPECT_TRUE(player.HasQuit());
    EXPECT_TRUE(std::filesystem::exists(prefsFile));
    EXPECT_THAT(TagsOf(*calls, "Quit"), ElementsAre("a", "off"));
    calls->clear();
    // After quitting, further frames reach no behaviour.
    Step();
    player.RunFrames(3);
    EXPECT_TRUE(calls->empty());
}

TEST_F(PlayerTest, RunUntilStopsWhenThePredicateHolds) {
    auto& player = Harness().Player();
    EXPECT_TRUE(player.RunUntil([] { return Time::FrameCount() >= 5; }, 100));
    EXPECT_EQ(Time::FrameCount(), 5);
    // The predicate never holds, so the run gives up after 3 frames, taking the count from 5 to 8.
    EXPECT_FALSE(player.RunUntil([] { return false; }, 3));
    EXPECT_EQ(Time::FrameCount(), 8);
    Application::SetTargetFrameRate(30);
    EXPECT_FLOAT_EQ(player.FrameInterval(), 1.0f / 30.0f);
    // A rate of -1 sets no target, and the interval falls back to 1/60.
    Application::SetTargetFrameRate(-1);
    EXPECT_FLOAT_EQ(player.FrameInterval(), 1.0f / 60.0f);
}

TEST_F(PlayerTest, OnlyOnePlayerAtATime) {
    EXPECT_EQ(Player::Current(), &Harness().Player());
    EXPECT_THROW(Player second, Runtime::InvalidOperationException);
}

TEST(PlayerShutdownTest, DestroyingThePlayerDestroysEveryObjectAndUninstallsTheContext) {
    auto calls = std::make_shared<Calls>();
    // Declared outside the block so that the reference outlives the engine and can be seen to turn
    // false.
    Ref<GameObject> kept;
    {
        Orbina::Testing::EngineHarness engine;
        auto go = GameObject::Create("scene");
        go->AddComponent<Recorder>(calls, "scene");
        kept = GameObject::Create("kept");
        kept->AddComponent<Recorder>(calls, "kept");
        // This protects an object from scene loads, not from the player's end; it is destroyed
        // after the scene's objects.
        Object::DontDestroyOnLoad(kept);
        EXPECT_NE(Runtime::MainThread::Context(), nullptr);
        calls->clear();
    }
    EXPECT_THAT(TagsOf(*calls, "OnDestroy"), ElementsAre("scene", "kept"));
    EXPECT_FALSE(kept);
    EXPECT_EQ(Runtime::MainThread::Context(), nullptr);
    EXPECT_EQ(Player::Current(), nullptr);
}

// Counts frames in a routine until it is stopped.
class Ticker : public Behaviour {
public:
    int ticks = 0;
    // Yielding nullptr waits for the next frame. The loop has no end of its own, so only stopping
    // the routine ends it.
    Coroutine Tick() {
        while (true) {
            ++ticks;
            co_yield nullptr;
        }
    }
};

TEST_F(PlayerTest, RoutinesRunOnTheirBehaviourAndStopWhenItIsDisabled) {
    auto go = GameObject::Create("t");
    auto ticker = go->AddComponent<Ticker>();
    ticker->StartCoroutine(ticker->Tick());
    EXPECT_EQ(ticker->ticks, 1); // the first step runs at once
    StepFrames(2);
    // The count is taken once the routine is under way, so the checks measure one tick a frame and
    // then none while disabled.
    int ticks = ticker->ticks;
    StepFrames(3);
    EXPECT_EQ(ticker->ticks, ticks + 3);
    ticker->SetEnabled(false);
    StepFrames(2);
    EXPECT_EQ(ticker->ticks, ticks + 3);

    // Enabled again so that the inactive object is the only reason for the refused start. The
    // caller still gets a handle, which isn't running.
    ticker->SetEnabled(true);
    go->SetActive(false);
    auto handle = ticker->StartCoroutine(ticker->Tick());
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(HasLog("Coroutine couldn't be started", LogType::Error));
}

} // namespace
} // namespace EngineTests
