// The animator helpers and controllers driven from Lua: the AddAnimationEvent forms chosen by
// argument types, events added from scripts, and errors reaching scripts as Lua errors.

#include <gtest/gtest.h>

#include "AnimationModuleSupport.h"
#include "modules/animation/AnimatorExtension.h"
#include "platform/lua/LuaEnv.h"

namespace AnimationModuleTests {
namespace {

// Runs the helpers through a Lua environment that sees the animator as a global. The clips last 2
// and 1 seconds, and scripts leave their results in globals for the C++ side to read.
class AnimationLuaTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        walk = AnimationTests::Clip("walk", 2.0f);
        jump = AnimationTests::Clip("jump", 1.0f);
        hero = Engine::GameObject::Create("Hero").Lock();
        animator = hero->AddComponent<Engine::Animator>().Lock();
        animator->SetruntimeAnimatorController(AnimationTests::Controller({walk, jump}));
        env.Global().Set("animator", animator);
    }
    std::shared_ptr<Engine::AnimationClip> walk, jump;
    std::shared_ptr<Engine::GameObject> hero;
    std::shared_ptr<Engine::Animator> animator;
    Lua::LuaEnv env;
};

TEST_F(AnimationLuaTest, EachAddAnimationEventFormIsChosenByItsArguments) {
    // The third argument picks the form: a number is a time followed by a handler, while a string
    // names the marker's function and the time comes after it. A text after the handler selects
    // the text form. The trailing false appends to the action chain; without it, "more" and "end"
    // would replace what came before.
    env.DoString(R"lua(
        local X = CS.Orbina.Modules.Animators.AnimatorExtension
        ran = {}
        local a = X.AddAnimationEvent(animator, "walk", 0.25, function() ran[#ran + 1] = "action" end)
        local b = X.AddAnimationEvent(animator, "walk", 0.5, function(text) ran[#ran + 1] = text end,
                                      '{"animationName": "jump"}')
        X.AddAnimationEvent(animator, "jump", "DoAction", 0.5)
        local c = X.AddAnimationEvent(animator, "walk", 0.75, function() ran[#ran + 1] = "more" end, 5, false)
        assert(c.Times == 5)
        assert(X.hasEventInClipNameAndTime(X.GetClip(animator, "jump"), 0.5, "DoAction"))
        assert(X.GetAnimationLenghtByName(animator, "walk") == 2)
        local listener = X.AddAnimationEndEvent(animator, "jump", function() ran[#ran + 1] = "end" end, -1, false)
        listener:StringAction("+", function(text) ran[#ran + 1] = "also" end)
        X.GotoAndPlay(animator, "walk", 0)
    )lua",
                 "script");
    EXPECT_EQ(hero->GetComponents<Orbina::Modules::Animators::AnimationEventListener>().size(), 1u);
    // Walk gets markers at 0.25, 0.5 and 0.75, and jump gets them at 0.5 and at its end.
    EXPECT_EQ(walk->Markers().size(), 3u);
    EXPECT_EQ(jump->Markers().size(), 2u);
    StepFrames(4, 0.25f);
    env.DoString(R"lua(result = table.concat(ran, ","))lua", "read");
    // Action handlers share one chain on the listener, whichever clip they were registered for.
    // The markers at 0.25 and 0.75 both run action, more, end, and the one at 0.5 runs the two
    // text handlers. Jump never plays, so its own markers add nothing.
    EXPECT_EQ(env.Global().Get<std::string>("result"),
              R"(action,more,end,{"animationName": "jump"},also,action,more,end)");
}

TEST_F(AnimationLuaTest, ErrorsRaisedToTheCallerReachScriptsAsLuaErrors) {
    // The steps build on one another: first no controller at all, then a main controller without a
    // graph, then a graph. Method calls with a colon are wrapped in a function so that pcall
    // catches their errors. An unknown layer name raises an error, whereas the reverse lookup of a
    // clip without a layer gives nil.
    env.DoString(R"lua(
        local X = CS.Orbina.Modules.Animators.AnimatorExtension
        local function fails(f, ...)
            local ok, err = pcall(f, ...)
            assert(not ok, "expected an error")
            return tostring(err)
        end
        animator.runtimeAnimatorController = nil
        noController = fails(X.GetClips, animator)
        X.AddAnimationPlayableController(animator)
        noGraph = fails(X.GetClips, animator)
        X.InitGraph(animator)
        local main = X.GetAnimationPlayableController(animator)
        missingKey = fails(function() return main:GetClipNameByLayerName("swim") end)
        assert(main:GetLayerNameByClipName("walk") == nil)
        assert(main:GetDefaultAnimationLayerName() == nil)
        badPort = fails(function() return main.playAnimationPlayable.mixer:GetInputWeight(9) end)
        main:RemoveGraph()
    )lua",
                 "script");
    // The exception's type name must survive in the Lua error text, as it is what a script can use
    // to tell the failures apart.
    EXPECT_NE(env.Global().Get<std::string>("noController").find("NullReferenceException"),
              std::string::npos);
    EXPECT_NE(env.Global().Get<std::string>("noGraph").find("NullReferenceException"), std::string::npos);
    EXPECT_NE(env.Global().Get<std::string>("missingKey").find("KeyNotFoundException"), std::string::npos);
    EXPECT_NE(env.Global().Get<std::string>("badPort").find("ArgumentOutOfRangeException"),
              std::string::npos);
}

} // namespace
} // namespace AnimationModuleTests
