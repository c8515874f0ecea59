// Particle drawers and the particle counter: the sprite pool's growth and shrinking, sprite sizes,
// the colours of the plain and weight drawers, and the texts of the counter components.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ParticleScene.h"
#include "physics/components/HYDrawParticleSystem.h"
#include "physics/components/HYParticleGroup.h"
#include "physics/components/counter.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/TextMesh.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/Transform.h"

using namespace Orbina::Physics;

namespace {

// Scene for the drawers. Most tests skip the simulation and pass hand-made records to
// UpdateParticles, which makes counts, weights and colours exact; only the later ones wake the
// scene and let the particle system supply the data.
class Drawers : public PhysicsTesting::ParticleScene {
protected:
    // A drawer of that kind below a particle system that was never started: records are handed
    // to it directly.
    template <class Kind = HYDrawParticleSystem>
    std::shared_ptr<Kind> Drawer(int spriteWidth = 100) {
        // Kept in the fixture because the drawer is initialised with it. As nothing is woken here,
        // Initialise has to be called by hand, after DropTexture is set. A width of 0 leaves the
        // sprite unset.
        system_ = System();
        auto drawer = system_->GameObject()->AddComponent<Kind>().Lock();
        if (spriteWidth > 0)
            drawer->DropTexture =
                Engine::Sprite::Create(std::make_shared<Engine::Texture2D>(spriteWidth, 20));
        drawer->Initialise(*system_);
        return drawer;
    }

    // n records at (i, 0) coloured by their index.
    static std::vector<std::shared_ptr<HYParticle>> Records(int n) {
        // Position and colour both come from the index: record 7 lies at x = 7 with blue 0.7. A
        // sprite's colour therefore tells where it should be. Every call makes new records, so a
        // drawer cannot tell them apart by identity.
        std::vector<std::shared_ptr<HYParticle>> records;
        for (int i = 0; i < n; ++i) {
            auto p = std::make_shared<HYParticle>();
            p->Position = {static_cast<float>(i), 0, 0};
            p->_Color = {0, 0, static_cast<float>(i) / 10.0f, 1};
            records.push_back(p);
        }
        return records;
    }

    // Counts active children only. Hidden sprites remain children of the drawer, so ChildCount()
    // would not show the shrinking.
    static int Visible(const HYDrawParticleSystem& drawer) {
        int n = 0;
        const auto transform = drawer.Transform();
        for (int i = 0; i < transform->ChildCount(); ++i)
            n += transform->GetChild(i)->GameObject()->ActiveSelf() ? 1 : 0;
        return n;
    }

    std::shared_ptr<HYParticleSystem> system_;
};

} // namespace

TEST_F(Drawers, ThePoolGrowsInOneStepAndShrinksByOneSpritePerStep) {
    auto drawer = Drawer();
    drawer->UpdateParticles(Records(10));
    EXPECT_EQ(drawer->Transform()->ChildCount(), 10);
    // All ten sprites are made in one update, so no particle waits for its sprite.
    EXPECT_EQ(drawer->activePool.size(), 10u);
    auto first = drawer->Transform()->GetChild(0)->GameObject();
    EXPECT_EQ(first->Name(), "WaterDrop");
    EXPECT_EQ(first->Layer(), Engine::LayerMask::NameToLayer("Water"));
    EXPECT_EQ(drawer->Transform()->GetChild(9)->Position(), Engine::Vector3(9, 0, 0));

    // Down to 6: one sprite hidden per step; the others stay where they were until then.
    const int expected[] = {9, 8, 7, 6, 6};
    // The surplus is 10 - 6 = 4, so four updates hide one sprite each. The fifth shows that the
    // count then stays at 6.
    for (int visible : expected) {
        drawer->UpdateParticles(Records(6));
        EXPECT_EQ(Visible(*drawer), visible);
    }
    // Hidden sprites are kept for reuse and not destroyed, hence four here and still ten children.
    EXPECT_EQ(drawer->deactivePool.size(), 4u);
    EXPECT_EQ(drawer->Transform()->ChildCount(), 10);

    // Back up to 10: the hidden sprites are shown again and none is made.
    drawer->UpdateParticles(Records(10));
    EXPECT_EQ(Visible(*drawer), 10);
    EXPECT_EQ(drawer->Transform()->ChildCount(), 10);
    EXPECT_TRUE(drawer->deactivePool.empty());

    // Each drawn sprite takes its record's place and colour.
    std::vector<Engine::Vector3> places;
    for (const auto& sprite : drawer->activePool) {
        // Blue times ten gives back the record's index, which must equal x. This catches a reused
        // sprite that took the place of one record and the colour of another.
        EXPECT_NEAR(sprite->color.b * 10.0f, sprite->Transform()->Position().x, 1e-5f);
        places.push_back(sprite->Transform()->Position());
    }
    EXPECT_EQ(places.front(), Engine::Vector3(0, 0, 0));
    EXPECT_EQ(places.back(), Engine::Vector3(9, 0, 0));
}

TEST_F(Drawers, SpritesAreSizedFromTheSpriteWidthAndTheParticleRadius) {
    auto drawer = Drawer(100);
    drawer->UpdateParticles(Records(1));
    EXPECT_FLOAT_EQ(drawer->activePool.front()->Transform()->LocalScale().x, 0.8f);
    // Only the width and height are scaled; depth stays at 1.
    EXPECT_EQ(drawer->activePool.front()->Transform()->LocalScale().z, 1.0f);
    EXPECT_EQ(drawer->activePool.front()->sprite, drawer->DropTexture);

    // Without a sprite (none set and the default one not in the content store) nothing is sized.
    auto bare = Drawer(0);
    EXPECT_EQ(bare->DropTexture, nullptr);
    bare->UpdateParticles(Records(2));
    EXPECT_EQ(bare->activePool.size(), 2u);
    // The sprites are still made and tracked, but keep their original scale because there is no
    // width to work from.
    EXPECT_EQ(bare->activePool.front()->Transform()->LocalScale(), Engine::Vector3(1, 1, 1));
}

TEST_F(Drawers, ThreeColoursFollowTheCurveOfTheWeight) {
    auto drawer = Drawer<ThreeColorFoamWeightDrawer>();
    drawer->curve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    drawer->High = {1, 0, 0, 1};
    drawer->Mid = {0, 1, 0, 1};
    drawer->Low = {0, 0, 1, 1};
    struct Case {
        float weight;
        Engine::Color color;
    };
    // The expected values fit a = 1 - weight / 5. Up to the threshold of 0.8, Low blends into Mid
    // by a / 0.8: weight 2 gives a = 0.6 and 0.6 / 0.8 = 0.75, so 0.75 of Mid's green and 0.25 of
    // Low's blue. Above the threshold the colour runs on from Mid to High.
    const Case cases[] = {
        {0.0f, {1, 0, 0, 1}}, // a = 1: High
        {5.0f, {0, 0, 1, 1}}, // a = 0: Low
        {1.0f, {0, 1, 0, 1}}, // a = 0.8, the threshold: Mid
        {2.0f, {0, 0.75f, 0.25f, 1}},
    };
    auto records = Records(4);
    for (std::size_t i = 0; i < 4; ++i)
        records[i]->Weight = cases[i].weight;
    drawer->UpdateParticles(records);
    for (std::size_t i = 0; i < 4; ++i) {
        const Engine::Color c = drawer->activePool[i]->color;
        EXPECT_NEAR(c.r, cases[i].color.r, 1e-5f) << cases[i].weight;
        EXPECT_NEAR(c.g, cases[i].color.g, 1e-5f) << cases[i].weight;
        EXPECT_NEAR(c.b, cases[i].color.b, 1e-5f) << cases[i].weight;
    }
}

TEST_F(Drawers, WeightAndColourBrightensTheParticlesOwnColourUnclamped) {
    auto drawer = Drawer<WeightAndColorDrawer>();
    drawer->curve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    auto records = Records(2);
    records[0]->_Color = {0.5f, 0.25f, 0, 0.5f};
    records[0]->Weight = 0; // a = 1: c + AddColor
    records[1]->_Color = {0.5f, 0.25f, 0, 0.5f};
    records[1]->Weight = 5; // a = 0: c - SubtractColor
    drawer->UpdateParticles(records);
    // The default AddColor adds 1 to every channel, alpha included, so 0.5 becomes 1.5. Nothing is
    // cut back to the 0..1 range.
    EXPECT_EQ(drawer->activePool[0]->color, Engine::Color(1.5f, 1.25f, 1.0f, 1.5f));
    // The default SubtractColor lowers alpha alone, from 0.5 to -0.5, and leaves red, green and
    // blue as they were.
    EXPECT_EQ(drawer->activePool[1]->color, Engine::Color(0.5f, 0.25f, 0, -0.5f));
}

TEST_F(Drawers, FoamBlendsTowardsLiquidWithTheCurve) {
    auto drawer = Drawer<FoamWeightDrawer>();
    // Here the weight goes straight into the curve, which climbs from 0 to 1 over weights 0 to 2.
    // Weight 1 gives 0.5, halfway between Foam and Liquid.
    drawer->curve = Engine::AnimationCurve::Linear(0, 0, 2, 1);
    drawer->Foam = {1, 1, 1, 1};
    drawer->Liquid = {0, 0, 1, 1};
    auto records = Records(3);
    records[0]->Weight = 0;
    records[1]->Weight = 1;
    records[2]->Weight = 7; // past the curve's end: its last value
    drawer->UpdateParticles(records);
    EXPECT_EQ(drawer->activePool[0]->color, Engine::Color(1, 1, 1, 1));
    EXPECT_EQ(drawer->activePool[1]->color, Engine::Color(0.5f, 0.5f, 1, 1));
    EXPECT_EQ(drawer->activePool[2]->color, Engine::Color(0, 0, 1, 1));
}

TEST_F(Drawers, ADrawerDestroysItsSpritesWithItself) {
    auto drawer = Drawer();
    Wake(); // only a woken component ends with its destroy callback
    drawer->UpdateParticles(Records(5));
    // One record fewer hides one sprite, so the test covers a hidden sprite as well as the four
    // shown ones.
    drawer->UpdateParticles(Records(4));
    // Weak references, so that the test does not keep the sprites alive; Get() returns null once
    // the object is destroyed.
    std::vector<Engine::Ref<Engine::GameObject>> sprites;
    for (int i = 0; i < drawer->Transform()->ChildCount(); ++i)
        sprites.push_back(drawer->Transform()->GetChild(i)->GameObject());
    // Destroys the component only. Its game object lives on, so the sprites, being children of
    // that object, go away only because the drawer destroys them.
    Engine::Object::Destroy(Engine::Ref<Engine::Object>(drawer));
    StepFrames(2); // the drawer goes at the end of a frame, its sprites with the next destroys
    for (const auto& sprite : sprites)
        EXPECT_EQ(sprite.Get(), nullptr);
}

TEST_F(Drawers, TheSystemDrawsWhatItReadsBack) {
    auto system = System();
    auto drawer = system->GameObject()->AddComponent<HYDrawParticleSystem>().Lock();
    auto group = Child("water")->AddComponent<HYParticleGroupCircle>().Lock();
    group->_Color = {1, 0, 0, 1};
    Wake();
    StepFrames(1);
    // Without particles the loop below would pass with nothing compared.
    ASSERT_FALSE(system->Particles->empty());
    // The whole path at work: the group pours red particles, the fixed step reads them back, and
    // the drawer shows one sprite for each.
    EXPECT_EQ(drawer->activePool.size(), system->Particles->size());
    for (const auto& sprite : drawer->activePool)
        EXPECT_EQ(sprite->color, Engine::Color(1, 0, 0, 1));
}

TEST_F(Drawers, TheCounterShowsTheParticleTotalEveryHalfSecond) {
    auto system = System();
    Child("water")->AddComponent<HYParticleGroupCircle>();
    auto label = Child("label");
    auto text = label->AddComponent<Engine::TextMesh>().Lock();
    auto shown = label->AddComponent<counter>().Lock();
    shown->txt = text;
    auto tinted = Child("tinted");
    auto colour = tinted->AddComponent<countercolor>().Lock();
    colour->_Color = {0, 1, 0, 1};
    // The tint reaches text on the component's own object and on its children.
    auto own = tinted->AddComponent<Engine::TextMesh>().Lock();
    auto below = Child("below", {}, tinted)->AddComponent<Engine::TextMesh>().Lock();
    auto hidden = Child("hidden", {}, tinted);
    auto off = hidden->AddComponent<Engine::TextMesh>().Lock();
    // Done before Wake(), as the tint is applied at start-up. Text on an inactive child is passed
    // over and keeps its white.
    hidden->SetActive(false);
    Wake();
    EXPECT_EQ(own->color, Engine::Color(0, 1, 0, 1));
    EXPECT_EQ(below->color, Engine::Color(0, 1, 0, 1));
    EXPECT_EQ(off->color, Engine::Color::white);
    // Nothing is written at start-up; the first text comes after half a second.
    EXPECT_EQ(text->text, "");
    // 40 frames at 60 per second are about 0.67 s: past the first update at 0.5 s and before the
    // second at 1 s.
    StepFrames(40); // past 0.5 s
    ASSERT_TRUE(system->Particles.has_value());
    EXPECT_EQ(text->text, std::to_string(system->Particles->size()));
}

TEST_F(Drawers, WithoutParticleSystemsTheCounterShowsZero) {
    auto label = Child("label");
    auto text = label->AddComponent<Engine::TextMesh>().Lock();
    label->AddComponent<counter>().Lock()->txt = text;
    Wake();
    StepFrames(40);
    // The text starts out empty, so "0" shows that the counter ran and wrote a total over no
    // systems.
    EXPECT_EQ(text->text, "0");
}
