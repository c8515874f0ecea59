/*
 * Steps a test engine in fixed frames and compares tweened values, completion counts and active
 * state with results worked out by hand. The usual path is a Tweening::To call with a getter and a
 * setter, some chained settings, then engine steps that push new values through the setter.
 * Sequences, delayed calls, Lua scripts and the type registry are tested against the same facade.
 * Tests that step frames build their harness before any tween. The facade keeps its defaults in
 * static fields, so a test that changes them affects what later tweens start with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Time.h"
#include "platform/lua/LuaEnv.h"
#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Tweening.h"
#include "support/EngineHarness.h"

namespace {

using Tween::Ease;
using Tween::LoopType;
using Tween::Tweening;

// A quarter has an exact binary form, so four frames add up to exactly one second and tweens end
// on a frame boundary, not just beside it.
constexpr float kQuarter = 0.25f;

// A float and the tween that drives it from its current value to `to` over `duration`.
struct Driven {
    // The tween's callbacks capture this, so the object must stay at the same address for as long
    // as the tween can run. A copy would hold a tween that still drives the original.
    float value = 0.0f;
    int completions = 0;
    // Holding the pointer here lets a test ask for the state of a tween after it was killed or
    // completed.
    std::shared_ptr<Tween::Tween> tween;

    // The ease is left at the facade's default, so tests that expect evenly spaced values set
    // Linear themselves. The starting value comes last: Driven(10, 1, 3) goes from 3 to 10 in one
    // second.
    explicit Driven(float to = 10.0f, float duration = 1.0f, float from = 0.0f) : value(from) {
        tween = Tweening::To([this] { return value; }, [this](float v) { value = v; }, to, duration);
        tween->OnComplete([this] { ++completions; });
    }
};

struct EaseCase {
    Ease ease;
    std::vector<float> values; // after each frame of a quarter second
};

TEST(TweenTest, FloatTweenFollowsItsEaseAndCompletesOnTheLastFrame) {
    // With t the elapsed fraction and 10 the end value, the first InQuad frame is 10 * 0.25^2 =
    // 0.625 and the first OutQuad frame is 10 * (1 - 0.75^2) = 4.375.
    const std::vector<EaseCase> cases = {
        {Ease::Linear, {2.5f, 5.0f, 7.5f, 10.0f}},
        {Ease::InQuad, {0.625f, 2.5f, 5.625f, 10.0f}},
        {Ease::OutQuad, {4.375f, 7.5f, 9.375f, 10.0f}},
        // Overshoots the end value before settling on it.
        {Ease::OutBack, {8.1741f, 10.8770f, 10.6414f, 10.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        Orbina::Testing::EngineHarness engine;
        Driven d;
        d.tween->SetEase(c.ease);
        for (size_t frame = 0; frame < c.values.size(); ++frame) {
            // Checked before the step, so a completion that fires on any frame but the last one is
            // caught.
            EXPECT_EQ(d.completions, 0) << "frame " << frame;
            engine.Step(kQuarter);
            EXPECT_NEAR(d.value, c.values[frame], 1e-3f) << "frame " << frame;
        }
        EXPECT_EQ(d.completions, 1);
        EXPECT_FALSE(d.tween->IsActive()); // auto-killed
        // Further frames must neither fire the completion again nor move the value off its end.
        engine.StepFrames(3, kQuarter);
        EXPECT_EQ(d.completions, 1);
        EXPECT_FLOAT_EQ(d.value, 10.0f);
    }
}

TEST(TweenTest, NewTweensTakeTheDefaultsOfTheFacade) {
    Orbina::Testing::EngineHarness engine;
    {
        Driven before;
        EXPECT_EQ(before.tween->EaseType(), Ease::OutQuad);
        // The callbacks point into this object, which is gone at the closing brace, so the tween
        // must be ended before that.
        before.tween->Kill();
    }
    // Defaults are taken when a tween is created, so they are set before d is built.
    Tweening::defaultEaseType = Ease::InQuad;
    Tweening::defaultAutoKill = false;
    Tweening::Init(false, false, Tween::LogBehaviour::Verbose);
    Driven d;
    EXPECT_EQ(d.tween->EaseType(), Ease::InQuad);
    EXPECT_FALSE(d.tween->AutoKill());
    EXPECT_FALSE(Tweening::useSafeMode);
    EXPECT_EQ(Tweening::logBehaviour, Tween::LogBehaviour::Verbose);
    // Six frames are 1.5 s, well past the one second duration.
    engine.StepFrames(6, kQuarter);
    // Not auto-killed: it stays complete and active, at its end value.
    EXPECT_TRUE(d.tween->IsActive());
    EXPECT_TRUE(d.tween->IsComplete());
    EXPECT_EQ(d.completions, 1);
    // These are static fields that outlive d. The script test expects OutQuad as the default, and
    // the first test relies on auto-kill. The checks above are non-fatal, so a failed one still
    // reaches these lines.
    Tweening::defaultEaseType = Ease::OutQuad;
    Tweening::defaultAutoKill = true;
}

TEST(TweenTest, LoopsRestartOrGoBackAndForth) {
    struct Case {
        LoopType type;
        std::vector<float> values; // after each frame of a quarter second
    };
    // Each cycle lasts two frames. At 0.5 s Restart already shows the start of its second cycle,
    // 0, while Yoyo shows the turning point, 10. At the end of the second cycle Restart rests on
    // 10 and Yoyo is back at 0.
    for (const auto& c : {Case{LoopType::Restart, {5.0f, 0.0f, 5.0f, 10.0f}},
                          Case{LoopType::Yoyo, {5.0f, 10.0f, 5.0f, 0.0f}}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Orbina::Testing::EngineHarness engine;
        Driven d(10.0f, 0.5f);
        d.tween->SetEase(Ease::Linear)->SetLoops(2, c.type);
        // The duration covers all loops: 2 * 0.5 s.
        EXPECT_FLOAT_EQ(d.tween->Duration(), 1.0f);
        for (size_t frame = 0; frame < c.values.size(); ++frame) {
            EXPECT_EQ(d.completions, 0);
            engine.Step(kQuarter);
            EXPECT_NEAR(d.value, c.values[frame], 1e-4f) << "frame " << frame;
        }
        EXPECT_EQ(d.completions, 1);
    }
}

TEST(TweenTest, EndlessLoopsNeverCompleteAndCannotBeCompleted) {
    Orbina::Testing::EngineHarness engine;
    Driven d;
    d.tween->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo);
    engine.StepFrames(101, kQuarter); // 25.25 s: an odd cycle, going back
    // Cycles count from 0, so 25.25 s is a quarter of the way into cycle 25, which runs from 10 to
    // 0: 10 - 2.5 = 7.5.
    EXPECT_NEAR(d.value, 7.5f, 1e-3f);
    // Endless loops have no final state to jump to, so the call leaves the tween running and fires
    // no completion.
    d.tween->Complete();
    EXPECT_TRUE(d.tween->IsActive());
    EXPECT_EQ(d.completions, 0);
}

TEST(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
    Orbina::Testing::EngineHarness engine;
    Driven d(10.0f, 1.0f, 3.0f);
    d.tween->SetEase(Ease::Linear)->SetDelay(0.5f);
    engine.Step(kQuarter);
    d.value = 4.0f; // changed during the delay: the tween starts from here
    engine.Step(kQuarter);
    // The second frame uses up the 0.5 s delay exactly, leaving no time for movement yet.
    EXPECT_FLOAT_EQ(d.value, 4.0f);
    engine.Step(kQuarter);
    // The range is now 4 to 10, so a quarter of it gives 4 + 1.5 = 5.5. Had the start been read at
    // creation, the result would be 3 + 1.75 = 4.75.
    EXPECT_FLOAT_EQ(d.value, 5.5f);
    engine.StepFrames(2, kQuarter);
    EXPECT_EQ(d.completions, 0);
    engine.Step(kQuarter);
    EXPECT_EQ(d.completions, 1);
    EXPECT_FLOAT_EQ(d.value, 10.0f);
}

TEST(TweenTest, KillStopsTheTweenAndKillWithCompleteEndsItFirst) {
    Orbina::Testing::EngineHarness engine;
    Driven stopped, completed;
    stopped.tween->SetEase(Ease::Linear);
    engine.Step(kQuarter);
    stopped.tween->Kill();
    // Passing true jumps to the end value and fires the completion at once, before any further
    // frame.
    completed.tween->Kill(true);
    EXPECT_FLOAT_EQ(completed.value, 10.0f);
    EXPECT_EQ(completed.completions, 1);
    engine.StepFrames(8, kQuarter);
    // Held at the value of its single linear frame, a quarter of 10.
    EXPECT_FLOAT_EQ(stopped.value, 2.5f);
    EXPECT_EQ(stopped.completions, 0);
    EXPECT_EQ(completed.completions, 1);
    EXPECT_FALSE(stopped.tween->IsActive());
    EXPECT_EQ(Tweening::TotalActiveTweens(), 0);
}

TEST(TweenTest, KillByIdReachesOnlyTweensWithThatId) {
    Orbina::Testing::EngineHarness engine;
    Driven text, number, other, none;
    // The text "5" and the number 5 are different ids, so killing by one leaves the other alone.
    text.tween->SetId("5");
    number.tween->SetId(5);
    other.tween->SetId("6");
    // The result is the number of tweens killed. The same call further down returns 0 because the
    // match is already gone.
    EXPECT_EQ(Tweening::Kill("5", true), 1);
    EXPECT_EQ(text.completions, 1);
    EXPECT_EQ(Tweening::Kill(5), 1);
    EXPECT_EQ(number.completions, 0);
    EXPECT_EQ(Tweening::Kill("5"), 0);
    EXPECT_TRUE(other.tween->IsActive());
    EXPECT_TRUE(none.tween->IsActive());
    EXPECT_EQ(Tweening::TotalActiveTweens(), 2);
    Tweening::Clear();
    EXPECT_FALSE(other.tween->IsActive());
    EXPECT_FALSE(none.tween->IsActive());
}

TEST(TweenTest, PausedTweensHoldAndTheTimeScaleAppliesUnlessIgnored) {
    Orbina::Testing::EngineHarness engine;
    Driven paused, scaled, unscaled;
    for (auto* d : {&paused, &scaled, &unscaled})
        d->tween->SetEase(Ease::Linear);
    // Makes this tween ignore the time scale.
    unscaled.tween->SetUpdate(true);
    paused.tween->Pause();
    Engine::Time::SetTimeScale(0.5f);
    engine.StepFrames(2, kQuarter);
    EXPECT_FLOAT_EQ(paused.value, 0.0f);
    EXPECT_FALSE(paused.tween->IsPlaying());
    // Two frames are 0.5 s of real time but 0.25 s at half scale, hence 2.5 here and 5 for the
    // unscaled tween.
    EXPECT_FLOAT_EQ(scaled.value, 2.5f);
    EXPECT_FLOAT_EQ(unscaled.value, 5.0f);
    paused.tween->Play();
    engine.Step(kQuarter);
    // Time spent paused is not caught up: one frame at half scale is 0.125 s, so 1.25.
    EXPECT_FLOAT_EQ(paused.value, 1.25f);
}

TEST(TweenTest, ATweenMadeByACompletionStartsOnTheNextFrame) {
    Orbina::Testing::EngineHarness engine;
    float second = 0.0f;
    Driven first(1.0f, kQuarter);
    // The new tween is created while the engine is in the middle of updating tweens. It must not
    // receive the rest of that frame, so its first movement, 0.25 of 0.5 s, shows one step later.
    first.tween->OnComplete([&] {
        Tweening::To([&] { return second; }, [&](float v) { second = v; }, 1.0f, 0.5f)->SetEase(Ease::Linear);
    });
    engine.Step(kQuarter);
    EXPECT_FLOAT_EQ(second, 0.0f);
    engine.Step(kQuarter);
    EXPECT_FLOAT_EQ(second, 0.5f);
}

TEST(TweenTest, AThrowingCompletionIsLoggedAndTheOtherTweensGoOn) {
    Orbina::Testing::EngineHarness engine;
    Driven failing(1.0f, kQuarter), other(1.0f, kQuarter);
    // Both tweens end on the same frame, so the throw happens while the other one is also due to
    // complete.
    failing.tween->OnComplete([] { throw Runtime::InvalidOperationException("complete failed"); });
    engine.Step(kQuarter);
    EXPECT_TRUE(engine.HasLog("complete failed"));
    EXPECT_EQ(other.completions, 1);
    EXPECT_FALSE(failing.tween->IsActive());
    EXPECT_EQ(Tweening::TotalActiveTweens(), 0);
}

TEST(TweenTest, SequencePlaysItsTweensAndCallbacksInTimelineOrder) {
    Orbina::Testing::EngineHarness engine;
    std::vector<std::string> events;
    struct Value {
        float v = 0.0f;
    };
    Value a, b, c, d;
    // The name is captured by copy because the parameter ends with this call, whereas x and events
    // are captured by reference and must outlive the tween.
    auto make = [&](Value& x, float duration, std::string name) {
        auto t = Tweening::To([&x] { return x.v; }, [&x](float v) { x.v = v; }, 1.0f, duration);
        t->SetEase(Ease::Linear)->OnComplete([&events, name] { events.push_back(name); });
        return t;
    };
    auto seq = Tweening::Sequence();
    // Append puts a tween at the current end, Join at the start of the last appended one, and
    // Insert at a given time. So a runs 0 to 1, b 1 to 1.5, c 1 to 1.25 and d 0 to 0.25; the
    // interval then extends the end to 2.
    seq->Append(make(a, 1.0f, "a"))
        ->AppendCallback([&] { events.push_back("after a"); })
        ->Append(make(b, 0.5f, "b"))
        ->Join(make(c, 0.25f, "c"))
        ->Insert(0.0f, make(d, 0.25f, "d"))
        ->AppendInterval(0.5f)
        ->AppendCallback([&] { events.push_back("end"); });
    seq->OnComplete([&] { events.push_back("sequence"); });
    EXPECT_FLOAT_EQ(seq->Duration(), 2.0f);

    engine.Step(kQuarter);
    // The children follow the sequence's clock only (not advanced a second time on their own).
    EXPECT_FLOAT_EQ(a.v, 0.25f);
    EXPECT_FLOAT_EQ(b.v, 0.0f);
    // Only the sequence counts as active; the tweens inside it do not.
    EXPECT_EQ(Tweening::TotalActiveTweens(), 1);
    engine.StepFrames(7, kQuarter);
    // Ordered by end time, not by the order of adding: d at 0.25, a at 1, c at 1.25, b at 1.5. At
    // 2 s the last callback comes before the sequence's own completion.
    EXPECT_EQ(events, (std::vector<std::string>{"d", "a", "after a", "c", "b", "end", "sequence"}));
    EXPECT_FALSE(seq->IsActive());
    EXPECT_FLOAT_EQ(b.v, 1.0f);
}

TEST(TweenTest, KillingASequenceKillsItsTweensAndASequencedTweenCannotJoinAnother) {
    Orbina::Testing::EngineHarness engine;
    Driven inner;
    auto seq = Tweening::Sequence();
    seq->Append(inner.tween);
    EXPECT_THROW(Tweening::Sequence()->Append(inner.tween), Runtime::InvalidOperationException);
    EXPECT_THROW(seq->Append(nullptr), Runtime::ArgumentException);
    engine.Step(kQuarter);
    seq->Kill();
    EXPECT_FALSE(inner.tween->IsActive());
    // One frame has already moved the value, so this checks that it stays put, not that it returns
    // to its start.
    const float held = inner.value;
    engine.StepFrames(4, kQuarter);
    EXPECT_FLOAT_EQ(inner.value, held);
    EXPECT_EQ(inner.completions, 0);
}

TEST(TweenTest, DelayedCallRunsOnceAfterItsDelay) {
    Orbina::Testing::EngineHarness engine;
    int calls = 0;
    Tween::Virtual::DelayedCall(0.5f, [&] { ++calls; });
    engine.Step(kQuarter);
    EXPECT_EQ(calls, 0);
    // Runs to 1.25 s, long enough for a repeated call to show up.
    engine.StepFrames(4, kQuarter);
    EXPECT_EQ(calls, 1);
}

TEST(TweenTest, ScriptsDriveATweenThroughTheBinding) {
    Orbina::Testing::EngineHarness engine;
    Lua::LuaEnv env;
    // The variables are globals so that later chunks can read them; T is local to this chunk,
    // which is why later ones spell out CS.Tween.
    env.DoString(R"(
        value, done = 0, 0
        local T = CS.Tween
        tween = T.Tweening.To(function() return value end, function(v) value = v end, 8, 0.5)
        tween:SetEase(T.Ease.Linear):SetLoops(2, T.LoopType.Yoyo):OnComplete(function() done = done + 1 end)
        seq = T.Tweening.Sequence()
        seq:AppendInterval(0.25):AppendCallback(function() seqDone = true end)
    )");
    // Turns a failed Lua assert into a test failure with its message, so the remaining checks
    // still run.
    auto check = [&](const std::string& chunk) {
        try {
            env.DoString(chunk, "check");
        } catch (const Lua::LuaException& e) {
            ADD_FAILURE() << e.Message();
        }
    };
    engine.Step(kQuarter);
    check("assert(value == 4, tostring(value)); assert(seqDone)");
    engine.StepFrames(3, kQuarter);
    // The tween goes to 8 in 0.5 s and back in another 0.5 s, so after four frames it is at 0 and
    // has completed once, not once per loop.
    check("assert(value == 0, tostring(value)); assert(done == 1); assert(not tween:IsActive())");
    check(R"(
        assert(CS.Tween.Tweening.defaultEaseType == CS.Tween.Ease.OutQuad)
        assert(CS.Tween.Tweening.Kill("none") == 0)
    )");
}

TEST(TweenTest, VectorAndColourTweensMoveEveryComponent) {
    Orbina::Testing::EngineHarness engine;
    Engine::Vector3 position(0, 2, -4);
    Engine::Color colour(0, 0, 0, 1);
    Tweening::To([&] { return position; }, [&](Engine::Vector3 v) { position = v; }, Engine::Vector3(4, 2, 0),
                 1.0f)
        ->SetEase(Ease::Linear);
    Tweening::To([&] { return colour; }, [&](Engine::Color c) { colour = c; }, Engine::Color(1, 0.5f, 0, 0),
                 1.0f)
        ->SetEase(Ease::Linear);
    // Half the duration, so each component is midway between its own ends, such as z from -4 to 0
    // at -2. The y component starts at its end value and must not move.
    engine.StepFrames(2, kQuarter);
    EXPECT_FLOAT_EQ(position.x, 2.0f);
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_FLOAT_EQ(position.z, -2.0f);
    EXPECT_FLOAT_EQ(colour.r, 0.5f);
    EXPECT_FLOAT_EQ(colour.g, 0.25f);
    EXPECT_FLOAT_EQ(colour.a, 0.5f);
}

TEST(TweenTest, AnEndlessTweenPlaysOnceInsideASequence) {
    Orbina::Testing::EngineHarness engine;
    Driven d(10.0f, 0.5f);
    d.tween->SetLoops(-1);
    auto seq = Tweening::Sequence();
    seq->Append(d.tween);
    // An endless child would give the sequence no end, so it counts as one 0.5 s cycle.
    EXPECT_FLOAT_EQ(seq->Duration(), 0.5f);
    engine.StepFrames(2, kQuarter);
    EXPECT_EQ(d.completions, 1);
    EXPECT_FALSE(seq->IsActive());
}

TEST(TweenTest, TypesAreRegisteredUnderTheTweeningModule) {
    for (const char* name :
         {"Tween.AutoPlay",
          "Tween.AxisConstraint",
          "Tween.Ease",
          "Tween.LogBehaviour",
          "Tween.LoopType",
          "Tween.PathMode",
          "Tween.PathType",
          "Tween.RotateMode",
          "Tween.ScrambleMode",
          "Tween.TweenType",
          "Tween.UpdateType",
          "Tween.Tweening",
          "Tween.Virtual",
          "Tween.Tweener",
          "Tween.Tween",
          "Tween.Sequence",
          "Tween.Core.ABSequentiable",
          "Tween.Core.TweenerCore<Vireo.Vector3,Vireo.Vector3,Tween.Plugins.Options.VectorOptions>",
          "Tween.Core.TweenerCore<System.Single,System.Single,Tween.Plugins.Options.FloatOptions>",
          "Tween.Core.TweenerCore<Vireo.Color,Vireo.Color,Tween.Plugins.Options.ColorOptions>"}) {
        const auto* type = Runtime::TypeRegistry::FindByFullName(name);
        // Fatal, unlike the other checks, because the next one reads through the pointer.
        ASSERT_NE(type, nullptr) << name;
        // The module name the reflection helpers recognise as the tweening package's.
        EXPECT_EQ(type->Module(), "Glidex") << name;
    }
}

} // namespace
