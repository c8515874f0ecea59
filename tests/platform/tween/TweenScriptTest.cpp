// The tweening API as scripts reach it: rotation, path and custom-ease tweens, tween parameters,
// callbacks, the static extension forms, the transform shortcuts and the tween components, each
// driven from a real Lua machine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/lua/LuaEnv.h"
#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/PathTween.h"
#include "platform/tween/Tweening.h"
#include "support/EngineHarness.h"

namespace {

using Engine::Quaternion;
using Engine::Vector3;
using Tween::Tweening;

// Vectors for scripts: V3(x, y, z).
constexpr const char* kPrelude = R"(
    T = CS.Tween
    function V3(x, y, z)
        local v = CS.Vireo.Vector3()
        v.x, v.y, v.z = x, y, z
        return v
    end
)";

// Each test gets its own engine and a Lua machine that has already run the prelude. Globals set by
// one chunk stay for the next, and the tests rely on this to start a tween in one Run and check it
// in another.
class TweenScriptTest : public ::testing::Test {
protected:
    TweenScriptTest() { Run(kPrelude); }

    // A Lua error, including a failed assert inside the chunk, becomes a recorded test failure.
    // The test goes on afterwards, so one run can report several broken steps.
    void Run(const std::string& chunk) {
        try {
            env.DoString(chunk, "test");
        } catch (const Lua::LuaException& e) {
            ADD_FAILURE() << e.Message();
        }
    }
    // The message of the Lua error the chunk raises ("" when it raises none).
    std::string ErrorOf(const std::string& chunk) {
        try {
            env.DoString(chunk, "test");
        } catch (const Lua::LuaException& e) {
            return e.Message();
        }
        return "";
    }
    // Quarter-second frames (the engine caps a frame's time step at a third of a second).
    void Advance(float seconds) { engine.StepFrames(static_cast<int>(seconds / 0.25f + 0.5f), 0.25f); }
    // An object in the scene, handed to scripts as the global "tr".
    std::shared_ptr<Engine::Transform> MakeObject(const std::string& name = "Mover") {
        // Kept in the fixture so that tests can add components to the object or destroy it. A
        // second call replaces both this reference and the script global, so scripts then see only
        // the newer object.
        object = Engine::GameObject::Create(name);
        auto tr = object->Transform().Lock();
        env.Global().Set("tr", tr);
        return tr;
    }

    // Declared before the Lua machine, so it is destroyed after it and still exists while the
    // machine shuts down.
    Orbina::Testing::EngineHarness engine;
    Lua::LuaEnv env;
    Engine::Ref<Engine::GameObject> object;
};

// Measures the angle between the rotations instead of comparing components, because a quaternion
// and its negation stand for the same rotation.
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected) {
    EXPECT_LT(Quaternion::Angle(actual, expected), 0.05f) << "got " << actual.eulerAngles();
}

TEST_F(TweenScriptTest, RotationTweensTurnTheWayTheirModeSays) {
    // end is the vector handed to the script: a target for the first two modes, an amount to add
    // for the others. halfway and last are the rotations expected after 0.5 and 1 second.
    struct Case {
        const char* mode;
        Vector3 start;
        Vector3 end;
        Quaternion halfway;
        Quaternion last;
    };
    // The side of the product matters: the added turn stands on the right of this rotation for the
    // local axis and on the left for the world axis.
    const Quaternion start90 = Quaternion::Euler(0, 90, 0);
    const std::vector<Case> cases = {
        // The shorter way: 270 degrees is reached by turning back 90.
        {"Fast", {0, 0, 0}, {0, 270, 0}, Quaternion::Euler(0, -45, 0), Quaternion::Euler(0, 270, 0)},
        {"FastBeyond360", {0, 0, 0}, {0, 270, 0}, Quaternion::Euler(0, 135, 0), Quaternion::Euler(0, 270, 0)},
        {"LocalAxisAdd",
         {0, 90, 0},
         {90, 0, 0},
         start90 * Quaternion::Euler(45, 0, 0),
         start90 * Quaternion::Euler(90, 0, 0)},
        {"WorldAxisAdd",
         {0, 90, 0},
         {90, 0, 0},
         Quaternion::Euler(45, 0, 0) * start90,
         Quaternion::Euler(90, 0, 0) * start90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto tr = MakeObject();
        // Set before the tween is made, because the tween turns from the rotation it finds.
        tr->SetLocalEulerAngles(c.start);
        env.Global().Set("to", c.end);
        // The mode is pasted into the script as an enum name. rot stays a global so that the last
        // chunk of the case can look at it.
        Run(std::string("rot = T.ShortcutExtensions.LocalRotate(tr, to, 1, T.RotateMode.") + c.mode +
            ")\nrot:SetEase(T.Ease.Linear)");
        Advance(0.5f);
        ExpectSameRotation(tr->LocalRotation(), c.halfway);
        Advance(0.5f);
        ExpectSameRotation(tr->LocalRotation(), c.last);
        // The rotation core reports what it tweened between.
        Run("assert(rot:endValue().y == to.y); assert(not rot:IsActive())");
    }
}

TEST_F(TweenScriptTest, APathTweenMovesEvenlyThroughItsWaypoints) {
    auto tr = MakeObject();
    // The legs are 3 and 4 units long, 7 in all over 7 seconds, so the object covers one unit a
    // second and turns the corner after three. The callback counts its calls, so a second one
    // would show.
    Run(R"(
        path = T.ShortcutExtensions.Path(tr, {V3(3, 0, 0), V3(3, 4, 0)}, 7)
        path:SetEase(T.Ease.Linear):OnComplete(function() arrived = (arrived or 0) + 1 end)
    )");
    const std::vector<Vector3> expected = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0},
                                           {3, 2, 0}, {3, 3, 0}, {3, 4, 0}};
    for (size_t second = 0; second < expected.size(); ++second) {
        Advance(1.0f);
        EXPECT_LT(Vector3::Distance(tr->Position(), expected[second]), 1e-4f)
            << "after " << second + 1 << " s";
    }
    Run("assert(arrived == 1)");
}

TEST_F(TweenScriptTest, ACurvedPathPassesThroughItsWaypointsAndBendsBetweenThem) {
    for (auto type : {Tween::PathType::CatmullRom, Tween::PathType::Linear}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The path begins where the getter says, here the origin, which is not among the
        // waypoints.
        Vector3 position;
        // Laid out by its first render, outside the tween phase.
        Tween::PathTweener path([&] { return position; }, [&](Vector3 v) { position = v; },
                                {{2, 2, 0}, {4, 0, 0}}, 1.0f, type);
        // PositionAt and PathLength below need the layout that this render makes.
        path.Render(0.0);
        // Mirror-symmetric about x = 2: half the length is the middle waypoint.
        EXPECT_LT(Vector3::Distance(path.PositionAt(0.5f), {2, 2, 0}), 1e-4f);
        EXPECT_LT(Vector3::Distance(path.PositionAt(1.0f), {4, 0, 0}), 1e-5f);
        // For the straight path a quarter of the length is the middle of the first leg, which runs
        // from (0, 0) to (2, 2), hence (1, 1).
        const Vector3 quarter = path.PositionAt(0.25f);
        if (type == Tween::PathType::Linear) {
            EXPECT_NEAR(quarter.x, 1.0f, 1e-4f);
            EXPECT_NEAR(quarter.y, 1.0f, 1e-4f);
        } else {
            // The curve leaves the start below its chord's end and arrives level: it bulges above.
            EXPECT_GT(quarter.y, quarter.x + 0.1f);
            // Each straight leg is the square root of 8 long, so a curve through the same points
            // must be longer than two of them.
            EXPECT_GT(path.PathLength(), 2.0f * std::sqrt(8.0f));
        }
    }
    Vector3 unused;
    // A path without waypoints is refused on construction, before any render.
    EXPECT_THROW(
        Tween::PathTweener([&] { return unused; }, [&](Vector3) {}, {}, 1.0f, Tween::PathType::Linear),
        Runtime::ArgumentException);
}

TEST_F(TweenScriptTest, CustomEasesShapeTheProgress) {
    struct Case {
        const char* ease;            // Lua expression
        std::vector<float> expected; // after 0.1, 0.3, 0.6, 0.9 and 1.0 s
    };
    // A stepped ease moves the progress back to the start of its step and then applies the inner
    // curve. With 4 linear steps, 0.6 lies in the third and gives 0.5. With 2 InQuad steps, 0.6
    // goes back to 0.5 and gives 0.25. The end of the tween is exact: 1. Without an inner curve
    // the steps come out as they do with a linear one.
    const std::vector<Case> cases = {
        {"T.EaseFactory.Stepped(4, T.Ease.Linear)", {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {"T.EaseFactory.Stepped(2, T.Ease.InQuad)", {0.0f, 0.0f, 0.25f, 0.25f, 1.0f}},
        {"T.EaseFactory.Stepped(2)", {0.0f, 0.0f, 0.5f, 0.5f, 1.0f}},
        // A script's own curve.
        {"function(t, d) return (t / d) ^ 3 end", {0.001f, 0.027f, 0.216f, 0.729f, 1.0f}},
    };
    // The steps add up to the times listed in Case, and each stays below the engine's limit on a
    // frame's time step.
    const std::vector<float> frames = {0.1f, 0.2f, 0.3f, 0.3f, 0.1f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ease);
        // The global value is reset and then tweened from 0 to 1 in one second, so at each check
        // it equals the eased progress.
        Run(std::string(
                "value = 0\nT.Tweening.To(function() return value end, function(v) value = v end, 1, 1)"
                ":SetEase(") +
            c.ease + ")");
        for (size_t i = 0; i < frames.size(); ++i) {
            engine.Step(frames[i]);
            EXPECT_NEAR(env.Global().Get<float>("value"), c.expected[i], 1e-4f) << "frame " << i;
        }
        // Removes what is left of this case, so that nothing else writes to value during the next
        // one.
        Tweening::KillAll();
    }
    // ErrorOf returns an empty string when the chunk succeeds, so the search also fails if no
    // error is raised.
    EXPECT_NE(ErrorOf("T.EaseFactory.Stepped(0, T.Ease.Linear)").find("at least one step"),
              std::string::npos);
    // A tween without duration ends at once, where its end value says, whatever its curve.
    Run(R"(
        zero = 0
        T.Tweening.To(function() return zero end, function(v) zero = v end, 3, 0):SetEase(function(t, d) return t / d end)
    )");
    // The script's curve would divide by a duration of zero, so a value of exactly 3 shows that
    // its result was not used.
    engine.Step(0.1f);
    EXPECT_EQ(env.Global().Get<float>("zero"), 3.0f);
}

TEST_F(TweenScriptTest, TweenParamsGiveTheirSettingsToEachTweenTheyAreSetOn) {
    // One set of parameters is applied through the method and through the static form, to two
    // tweens with different end values. done counts completions over both, because they share the
    // callback.
    Run(R"(
        a, b, c, done = 0, 0, 0, 0
        params = T.TweenParams():SetEase(T.Ease.Linear):SetLoops(2, T.LoopType.Yoyo):SetId("group")
        params:OnComplete(function() done = done + 1 end)
        T.Tweening.To(function() return a end, function(v) a = v end, 10, 1):SetParams(params)
        T.TweenSettingsExtensions.SetParams(T.Tweening.To(function() return b end, function(v) b = v end, 4, 1), params)
        -- Cleared parameters change nothing: this one keeps the facade's defaults.
        plain = T.Tweening.To(function() return c end, function(v) c = v end, 4, 1)
        plain:SetParams(T.TweenParams():SetDelay(3):Clear())
    )");
    Advance(0.5f);
    // Halfway through the first loop the linear tweens stand at half of 10 and of 4. The plain
    // tween shows 3, since OutQuad at 0.5 gives 0.75 of 4, and it has already moved although a
    // delay of 3 was set before Clear.
    Run("assert(a == 5 and b == 2, a .. ' ' .. b); assert(c == 3, c)"); // c: OutQuad
    Advance(1.0f);
    // At 1.5 seconds the yoyo tweens are halfway back, so the values are the same as before. The
    // plain tween has no second loop and has ended.
    Run("assert(a == 5 and b == 2); assert(done == 0); assert(not plain:IsActive())");
    // The shared id reaches both tweens. Completing two yoyo loops ends at the start value, hence
    // 0 for both, and the callback runs once for each tween.
    Run("assert(T.Tweening.Kill('group', true) == 2); assert(a == 0 and b == 0); assert(done == 2)");
}

TEST_F(TweenScriptTest, ACompletionCallbackRunsOnceAfterTheLastLoop) {
    // The tween needs 3 * 0.25 = 0.75 seconds, and the sequence reaches its callback after 0.5. An
    // odd number of yoyo loops ends at the end value, 1.
    Run(R"(
        calls, value = 0, 0
        tween = T.Tweening.To(function() return value end, function(v) value = v end, 1, 0.25)
        T.TweenSettingsExtensions.OnComplete(T.TweenSettingsExtensions.SetLoops(tween, 3, T.LoopType.Yoyo),
            function() calls = calls + 1 end)
        seq = T.TweenSettingsExtensions.AppendInterval(T.Tweening.Sequence(), 0.5)
        T.TweenSettingsExtensions.AppendCallback(seq, function() seqCalls = (seqCalls or 0) + 1 end)
    )");
    engine.StepFrames(2, 0.25f);
    // At 0.5 seconds two of the three loops are over, which must not count as completion.
    Run("assert(calls == 0); assert(seqCalls == 1)");
    // Runs far past both ends, so that a callback called more than once would raise its count.
    engine.StepFrames(6, 0.25f);
    Run("assert(calls == 1, calls); assert(seqCalls == 1); assert(value == 1)");
    // A callback held by C++ and called from a script.
    int fromScript = 0;
    env.Global().Set("callback", Tween::TweenCallback([&] { ++fromScript; }));
    // Scripts can call a delegate directly or through Invoke, and both count.
    Run("callback(); callback:Invoke()");
    EXPECT_EQ(fromScript, 2);
}

TEST_F(TweenScriptTest, AnEndedTweenLetsGoOfTheScriptFunctionsItHeld) {
    // The globals keep the tween objects alive after they end, so the functions can be released
    // only by the tweens themselves. get and set are shared by several tweens, which means that
    // each of those has to let go.
    Run(R"(
        value, ends = 0, 0
        local function get() return value end
        local function set(v) value = v end
        -- Held by script globals, as scripts keep their tweens.
        finished = T.Tweening.To(get, set, 1, 0.25):OnComplete(function() ends = ends + 1 end)
        killed = T.Tweening.To(get, set, 1, 10):SetEase(function(t, d) return t / d end)
        seq = T.Tweening.Sequence():Append(T.Tweening.To(get, set, 2, 0.25)):AppendCallback(function() end)
        -- Kills itself from inside its own setter.
        selfKill = T.Tweening.To(get, function(v) selfKill:Kill() end, 1, 1)
    )");
    // Shows that functions are held at this point; without it, the zero at the end would prove
    // nothing.
    EXPECT_GT(env.LiveDelegateCount(), 0);
    // Long enough for the quarter-second tween and the sequence to finish and for selfKill to
    // reach its setter. The ten-second tween is still running and is killed by hand next.
    Advance(0.5f);
    Run("killed:Kill(); assert(ends == 1)");
    Run("assert(not (finished:IsActive() or seq:IsActive() or selfKill:IsActive()))");
    EXPECT_EQ(env.LiveDelegateCount(), 0);
}

TEST_F(TweenScriptTest, TheStaticFormsControlTweensAndTolerateNoTween) {
    // 8 units in 2 seconds is 4 a second, so each half-second step adds 2 while the tween plays.
    // Kill and IsActive accept nil, and IsActive then answers false.
    Run(R"(
        value = 0
        local X = T.TweenExtensions
        tween = T.Tweening.To(function() return value end, function(v) value = v end, 8, 2)
        T.TweenSettingsExtensions.SetEase(tween, T.Ease.Linear)
        assert(X.Duration(tween) == 2 and X.Loops(tween) == 1 and X.Delay(tween) == 0)
        X.Kill(nil)
        assert(not X.IsActive(nil))
    )");
    Advance(0.5f);
    Run("T.TweenExtensions.Pause(tween); assert(not T.TweenExtensions.IsPlaying(tween)); assert(value == 2)");
    Advance(0.5f);
    // The half second spent paused adds nothing, and after Play the value goes on from 2.
    Run("assert(value == 2); T.TweenExtensions.Play(tween)");
    Advance(0.5f);
    // Completing jumps from 4 straight to the end value.
    Run("assert(value == 4); T.TweenExtensions.Complete(tween); assert(value == 8)");
    Run("assert(T.TweenExtensions.IsComplete(tween))");
    // Unlike Kill and IsActive, these calls raise an error for nil.
    EXPECT_NE(ErrorOf("T.TweenExtensions.Pause(nil)"), "");
    EXPECT_NE(ErrorOf("T.TweenSettingsExtensions.SetDelay(nil, 1)"), "");
}

TEST_F(TweenScriptTest, ScriptsTweenEachValueKindTheirEndValueNames) {
    // make looks for the type in CS.Vireo first and falls back to CS.Tween.Core, where
    // ColorWrapper lives. Each entry holds a start and an end value, and now is what its tween
    // reads and writes. The same To call serves all of them, so the kind of tween follows from the
    // end value.
    Run(R"(
        local function make(typeName, fields)
            local v = CS.Vireo[typeName] and CS.Vireo[typeName]() or CS.Tween.Core[typeName]()
            for k, x in pairs(fields) do v[k] = x end
            return v
        end
        local colour = make("Color", {r = 1, g = 0.5, b = 0, a = 1})
        values = {
            v2 = {make("Vector2", {}), make("Vector2", {x = 2, y = -4})},
            v4 = {make("Vector4", {}), make("Vector4", {x = 1, y = 2, z = 3, w = 4})},
            rect = {make("Rect", {}), make("Rect", {x = 2, y = 4, width = 6, height = 8})},
            offset = {make("RectOffset", {}), make("RectOffset", {left = 10, right = 5, top = 3, bottom = 1})},
            pair = {make("ColorWrapper", {}), make("ColorWrapper", {color1 = colour, color2 = colour})},
        }
        for name, v in pairs(values) do
            v.now = v[1]
            T.Tweening.To(function() return v.now end, function(x) v.now = x end, v[2], 1):SetEase(T.Ease.Linear)
        end
    )");
    Advance(0.5f);
    // Halfway, each field is half its end value, since the starts are zero. The offsets show the
    // rounding: 10, 5, 3 and 1 give 5, 2.5, 1.5 and 0.5, which become 5, 3, 2 and 1.
    Run(R"(
        local function near(a, b) return math.abs(a - b) < 1e-4 end
        assert(near(values.v2.now.x, 1) and near(values.v2.now.y, -2))
        assert(near(values.v4.now.w, 2) and near(values.v4.now.z, 1.5))
        assert(near(values.rect.now.width, 3) and near(values.rect.now.y, 2))
        -- Whole units, rounded half away from zero.
        local o = values.offset.now
        assert(o.left == 5 and o.right == 3 and o.top == 2 and o.bottom == 1)
        assert(near(values.pair.now.color1.g, 0.25) and near(values.pair.now.color2.r, 0.5))
    )");
}

// A getter and a setter of each value kind, made from Lua functions and called by the host, and
// the host's own setter called by a script.
template <class T>
void RoundTrip(Lua::LuaEnv& env, const T& sample, const std::string& name) {
    SCOPED_TRACE(name);
    const auto& getterType = Runtime::TypeOf<Tween::Core::TweenGetter<T>>();
    const auto& setterType = Runtime::TypeOf<Tween::Core::TweenSetter<T>>();
    // name is the full type name as scripts know it, and the delegate types carry it as their
    // argument.
    EXPECT_EQ(getterType.FullName(), "Tween.Core.TweenGetter<" + name + ">");
    EXPECT_EQ(setterType.FullName(), "Tween.Core.TweenSetter<" + name + ">");
    EXPECT_EQ(getterType.Module(), "Glidex");
    auto global = env.Global();
    global.Set("sample", sample);
    // got is cleared first, so a value left by an earlier kind cannot pass for this one.
    env.DoString("got = nil; getter = function() return sample end; setter = function(v) got = v end");
    const auto getter = global.Get<Tween::Core::TweenGetter<T>>("getter");
    const auto setter = global.Get<Tween::Core::TweenSetter<T>>("setter");
    // Stops here if a Lua function did not turn into a delegate, before either one is called.
    ASSERT_TRUE(getter && setter);
    // The getter is called through Invoke and the setter as a function, so both ways into a script
    // function are used.
    EXPECT_TRUE(getter.Invoke() == sample);
    setter(sample);
    EXPECT_TRUE(global.Get<T>("got") == sample);
    T received{};
    // The setter writes to a local of this call, so scripts may use hostSetter only until
    // RoundTrip returns.
    global.Set("hostSetter", Tween::Core::TweenSetter<T>([&](T v) { received = v; }));
    env.DoString("hostSetter(sample)");
    EXPECT_TRUE(received == sample);
}

TEST_F(TweenScriptTest, GetterAndSetterDelegatesCarryEveryValueKind) {
    RoundTrip<float>(env, 2.5f, "System.Single");
    RoundTrip<double>(env, -1.25, "System.Double");
    RoundTrip<int>(env, 42, "System.Int32");
    // The engine types appear to scripts under Vireo, not under their C++ namespace.
    RoundTrip<Engine::Vector2>(env, {1, -2}, "Vireo.Vector2");
    RoundTrip<Engine::Vector3>(env, {1, 2, 3}, "Vireo.Vector3");
    RoundTrip<Engine::Vector4>(env, {1, 2, 3, 4}, "Vireo.Vector4");
    RoundTrip<Engine::Color>(env, {0.5f, 0.25f, 1, 1}, "Vireo.Color");
    RoundTrip<Tween::Core::ColorWrapper>(env, {{1, 0, 0, 1}, {0, 0, 1, 0.5f}}, "Tween.Core.ColorWrapper");
    RoundTrip<Engine::Quaternion>(env, Quaternion::Euler(10, 20, 30), "Vireo.Quaternion");
    RoundTrip<Engine::Rect>(env, {1, 2, 3, 4}, "Vireo.Rect");
    RoundTrip<Engine::RectOffset>(env, {1, 2, 3, 4}, "Vireo.RectOffset");
}

TEST_F(TweenScriptTest, TheHostTweensNumbersAndRotationsThroughScriptFunctions) {
    // Setting w to 1 makes q the identity, so that the rotation tween has a valid start.
    Run("d, i, q = 0, 0, CS.Vireo.Quaternion(); q.w = 1");
    auto global = env.Global();
    Run("function dget() return d end; function dset(v) d = v end; function iget() return i end;"
        "function iset(v) i = v end; function qget() return q end; function qset(v) q = v end");
    Tweening::To(global.Get<Tween::Core::TweenGetter<double>>("dget"),
                 global.Get<Tween::Core::TweenSetter<double>>("dset"), 3.0, 1.0f)
        ->SetEase(Tween::Ease::Linear);
    Tweening::To(global.Get<Tween::Core::TweenGetter<int>>("iget"),
                 global.Get<Tween::Core::TweenSetter<int>>("iset"), 5, 1.0f)
        ->SetEase(Tween::Ease::Linear);
    // The getter and setter carry quaternions, but the end value is given as Euler angles, as in
    // the rotation shortcuts.
    Tweening::To(global.Get<Tween::Core::TweenGetter<Quaternion>>("qget"),
                 global.Get<Tween::Core::TweenSetter<Quaternion>>("qset"), Vector3(0, 0, 90), 1.0f)
        ->SetEase(Tween::Ease::Linear);
    Advance(0.5f);
    EXPECT_DOUBLE_EQ(global.Get<double>("d"), 1.5);
    EXPECT_EQ(global.Get<int>("i"), 3); // 2.5 rounds up
    ExpectSameRotation(global.Get<Quaternion>("q"), Quaternion::Euler(0, 0, 45));
}

TEST_F(TweenScriptTest, AMoveAlongOneAxisLeavesTheOthersFree) {
    auto tr = MakeObject();
    tr->SetLocalPosition({1, 0, 2});
    // 500 units in 8 seconds is 62.5 a second, so y stands at 375 after the six seconds run below.
    Run("T.ShortcutExtensions.LocalMoveY(tr, 500, 8):SetEase(T.Ease.Linear)");
    Advance(4.0f);
    // Moves x and z by hand in mid-tween and keeps y. A tween that wrote the whole vector would
    // put back 1 and 2.
    tr->SetLocalPosition({7, tr->LocalPosition().y, 9});
    Advance(2.0f);
    EXPECT_FLOAT_EQ(tr->LocalPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(tr->LocalPosition().y, 375.0f);
    EXPECT_FLOAT_EQ(tr->LocalPosition().z, 9.0f);
    Run(R"(
        T.ShortcutExtensions.Scale(tr, V3(2, 2, 2), 1):SetEase(T.Ease.Linear)
        T.ShortcutExtensions.Move(tr, V3(0, 0, 0), 1):SetId("move")
    )");
    Advance(0.5f);
    // Halfway from the default scale of 1 to 2.
    EXPECT_FLOAT_EQ(tr->LocalScale().x, 1.5f);
    EXPECT_NE(ErrorOf("T.ShortcutExtensions.LocalMove(nil, V3(0, 0, 0), 1)"), "");
}

TEST_F(TweenScriptTest, ATweenOfADestroyedObjectStopsWithoutTouchingIt) {
    auto tr = MakeObject();
    // Three tweens target the transform, one of them inside a sequence that has no target of its
    // own. With the interval, the sequence lasts 2 seconds.
    Run(R"(
        done = 0
        move = T.ShortcutExtensions.LocalMove(tr, V3(10, 0, 0), 1):OnComplete(function() done = done + 1 end)
        spin = T.ShortcutExtensions.Rotate(tr, V3(0, 90, 0), 1)
        seq = T.Tweening.Sequence():Append(T.ShortcutExtensions.Scale(tr, V3(3, 3, 3), 1)):AppendInterval(1)
    )");
    // Lets the tweens start, so that the object is destroyed while they are running.
    engine.Step(0.25f);
    Engine::Object::Destroy(object);
    // Drops the test's own pointer too, so that it does not keep the transform alive.
    tr.reset();
    // Another 2 seconds, which takes the sequence past its end.
    engine.StepFrames(8, 0.25f);
    Run("assert(not move:IsActive() and not spin:IsActive()); assert(done == 0)");
    // The sequence lives on (it targets nothing) and completes; only its child stopped.
    Run("assert(not seq:IsActive())");
    EXPECT_EQ(Tweening::TotalActiveTweens(), 0);
}

TEST_F(TweenScriptTest, TweenComponentsMakeTheirTweensFromTheirFields) {
    auto tr = MakeObject();
    auto anim = object->AddComponent<Tween::TweenAnimation>().Lock();
    // On an object of its own, so the two components do not move the same transform.
    auto path = Engine::GameObject::Create("Walker")->AddComponent<Tween::TweenPath>().Lock();
    env.Global().Set("anim", anim);
    env.Global().Set("path", path);
    // The fields are set before the first frame because the components build their tweens when
    // they start; until then tween is nil. With autoPlay off, the path waits for Play.
    Run(R"(
        anim.animationType = T.TweenAnimation.AnimationType.Move
        anim.endValue = V3(0, 8, 0)
        anim.duration = 4
        anim.ease = T.Ease.Linear
        anim.id = "intro"
        assert(anim.tween == nil)
        path.waypoints = {V3(4, 0, 0), V3(4, 4, 0)}
        path.duration = 8
        path.ease = T.Ease.Linear
        path.autoPlay = false
        -- Engine objects: named after their game object.
        assert(tr.name == "Mover" and anim.name == "Mover" and path.name == "Walker")
        -- Components and transforms come with their objects; scripts cannot make their own.
        assert(not pcall(T.TweenAnimation) and not pcall(T.TweenPath) and not pcall(CS.Vireo.Transform))
    )");
    Advance(0.5f); // both start, and the animation plays from its first frame
    // 8 units in 4 seconds is 2 a second, so half a second gives 1.
    EXPECT_FLOAT_EQ(tr->Position().y, 1.0f);
    auto walker = path->Transform().Lock();
    EXPECT_EQ(walker->LocalPosition(), Vector3(0, 0, 0));
    Run("assert(anim.tween:IsActive()); path:Play()");
    Advance(3.0f);
    // The path is 8 units long and takes 8 seconds, so three seconds after Play the walker is at 3
    // on the first leg.
    EXPECT_LT(Vector3::Distance(walker->LocalPosition(), {3, 0, 0}), 1e-4f);
    EXPECT_EQ(Tweening::Kill("intro"), 1);
    // Destroying the component kills its tween.
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(path));
    Advance(1.0f);
    // With its tween still running, the walker would have reached x = 4 by now.
    EXPECT_LT(Vector3::Distance(walker->LocalPosition(), {3, 0, 0}), 1e-4f);
    EXPECT_EQ(Tweening::TotalActiveTweens(), 0);
}

TEST_F(TweenScriptTest, TheVisualManagerPausesTheTweensOfAnInactiveObject) {
    auto tr = MakeObject();
    // Added to the same object as the animation, since it acts on the tweens of the object it sits
    // on.
    object->AddComponent<Tween::TweenVisualManager>();
    auto anim = object->AddComponent<Tween::TweenAnimation>().Lock();
    anim->endValue = {4, 0, 0};
    anim->duration = 4;
    anim->ease = Tween::Ease::Linear;
    Advance(1.0f);
    EXPECT_FLOAT_EQ(tr->LocalPosition().x, 1.0f);
    object->SetActive(false);
    Advance(2.0f);
    // The tween moves one unit a second, so without the pause x would be 3 here.
    EXPECT_FLOAT_EQ(tr->LocalPosition().x, 1.0f);
    object->SetActive(true);
    Advance(1.0f);
    // The tween goes on from where it stopped: the two inactive seconds are neither caught up nor
    // does it start again from 0.
    EXPECT_FLOAT_EQ(tr->LocalPosition().x, 2.0f);
}

TEST_F(TweenScriptTest, TheExportedTweeningTypesAreReachableFromScripts) {
    for (const char* name :
         {"Tween.EaseFactory", "Tween.TweenParams",
          "Tween.Core.TweenerCore<Vireo.Quaternion,Vireo.Vector3,Tween.Plugins.Options.QuaternionOptions>",
          "Tween.TweenCallback", "Tween.TweenExtensions", "Tween.TweenSettingsExtensions",
          "Tween.ShortcutExtensions", "Tween.TweenAnimation", "Tween.TweenPath", "Tween.TweenModuleUI",
          "Tween.TweenModuleSprite", "Tween.TweenVisualManager"}) {
        const auto* type = Runtime::TypeRegistry::FindByFullName(name);
        // Ends the test for a missing type, because the lines below use the pointer.
        ASSERT_NE(type, nullptr) << name;
        EXPECT_EQ(type->Module(), "Glidex") << name;
        const std::string full(name);
        // Searches backwards from the first angle bracket, since the type arguments contain dots
        // too. For the generic name this gives "Tween.Core" and the rest. A name without a bracket
        // is searched from its end.
        const auto dot = full.find_last_of('.', full.find('<'));
        // The type name is used as a string key, because angle brackets and commas cannot be part
        // of a Lua identifier.
        Run("assert(CS." + full.substr(0, dot) + "['" + full.substr(dot + 1) + "'] ~= nil, '" + full + "')");
    }
}

} // namespace
