// The debug label: the parent's clip name, and a scale that never mirrors it along x.

#include <gtest/gtest.h>

#include "AnimationModuleSupport.h"
#include "modules/animation/AnimatorExtension.h"
#include "modules/animation/ShowAnimationName.h"
#include "platform/engine/Transform.h"

namespace AnimationModuleTests {
namespace {

using Orbina::Modules::AnimationDebug::ShowAnimationName;

class ShowAnimationNameTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        hero = Engine::GameObject::Create("Hero").Lock();
        animator = hero->AddComponent<Engine::Animator>().Lock();
        animator->SetruntimeAnimatorController(
            AnimationTests::Controller({AnimationTests::Clip("walk", 1.0f, true)}));
        // A negative x mirrors the hero and everything below it, which the label has to undo to
        // stay readable.
        hero->Transform()->SetLocalScale(Engine::Vector3(-2.0f, 2.0f, 1.0f));
        label = Engine::GameObject::Create("Label").Lock();
        label->Transform()->SetParent(hero->Transform(), false);
        // A position away from the origin, so the reset to zero in the first step can be seen.
        label->Transform()->SetLocalPosition(Engine::Vector3(3.0f, 4.0f, 5.0f));
        text = label->AddComponent<Engine::TextMesh>().Lock();
        show = label->AddComponent<ShowAnimationName>().Lock();
        show->textCpmt = text;
    }
    Engine::Vector3 LabelScale() const { return label->Transform()->LocalScale(); }

    std::shared_ptr<Engine::GameObject> hero, label;
    std::shared_ptr<Engine::Animator> animator;
    std::shared_ptr<Engine::TextMesh> text;
    std::shared_ptr<ShowAnimationName> show;
};

TEST_F(ShowAnimationNameTest, ShowsTheLayersClipAndKeepsTheLabelUnmirrored) {
    Step();
    EXPECT_EQ(text->text, "walk");
    EXPECT_EQ(label->Transform()->LocalPosition(), Engine::Vector3(0.0f, 0.0f, 0.0f));
    // The numbers equal the parent's scale divided by the size of its x: -2 / 2, 2 / 2 and 1 / 2.
    // On x the parent's -2 times the label's -1 is +2, so the text is not mirrored.
    EXPECT_EQ(LabelScale(), Engine::Vector3(-1.0f, 1.0f, 0.5f));
    // With x at 0 there is nothing to divide by. The changed y would show if the scale were worked
    // out anyway.
    hero->Transform()->SetLocalScale(Engine::Vector3(0.0f, 3.0f, 1.0f));
    Step();
    EXPECT_EQ(LabelScale(), Engine::Vector3(-1.0f, 1.0f, 0.5f)) << "no size on x: the scale stays";
    animator->SetruntimeAnimatorController(nullptr);
    // This scale would turn x positive, so the unchanged result shows that the update ends before
    // the scale when the animator has no clips.
    hero->Transform()->SetLocalScale(Engine::Vector3(4.0f, 4.0f, 4.0f));
    Step();
    EXPECT_EQ(LabelScale(), Engine::Vector3(-1.0f, 1.0f, 0.5f)) << "no clip infos: nothing this frame";
}

TEST_F(ShowAnimationNameTest, WithAMainControllerItShowsTheControllersCurrentClip) {
    // The animator still has "walk", but once the graph is set up the label asks the controller,
    // whose answer is empty until something is played.
    Orbina::Modules::Animators::AnimatorExtension::InitGraph(animator);
    Step();
    EXPECT_EQ(text->text, "") << "the controller plays nothing";
    // An empty name does not end the update: the scale is still set, unlike the case without clip
    // infos.
    EXPECT_EQ(LabelScale(), Engine::Vector3(-1.0f, 1.0f, 0.5f));
}

} // namespace
} // namespace AnimationModuleTests
