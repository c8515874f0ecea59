#pragma once
// Particle drawers: components on a particle system's object or below it that keep one sprite
// object per particle and move and colour those sprites at every fixed step after the read-back.
// The plain drawer gives each sprite its particle's colour; the weight drawers colour it from the
// particle's weight (which the system reads back only with its GetWeights switched on).
//
// Sprites are pooled: a step that needs more shows hidden ones again before it makes any, and a
// step that needs fewer hides one sprite only, so short dips in the count cost nothing. Sprites
// not drawn in a step keep their last place and colour until they are hidden.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "physics/components/HYParticle.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Sprite.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYParticleSystem;

class HYDrawParticleSystem : public Engine::Behaviour {
public:
    // The sprite loaded when the scene sets none.
    static constexpr const char* kDefaultDropTexture =
        "Assets/GameEngine/Modules/External/Hydrolith2D/Art/Sprites/dropTexture.png";

    // Kept with the component; the sprite size does not use it.
    float ParticleDrawScale = 4.0f;
    // The particles this drawer draws when its system has two or more drawers.
    std::int32_t DrawParticlesWithThisUserData = 0;
    Engine::Ref<HYParticleSystem> sys;
    // Sprites in use, and hidden sprites kept for reuse; each is a child object of the drawer's.
    std::deque<Engine::Ref<Engine::SpriteRenderer>> activePool;
    std::deque<Engine::Ref<Engine::SpriteRenderer>> deactivePool;
    bool debug = false;
    // The particle sprite. Without one the sprite objects keep scale 1 and show nothing.
    std::shared_ptr<Engine::Sprite> DropTexture;

    // Remembers the system and loads the default sprite when none is set. Called by the system.
    void Initialise(HYParticleSystem& partsys);
    // Draws these particles, each sprite in its particle's colour.
    virtual void UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& partdata);
    // Draws only the records of this drawer's user data, in their order; `multi` changes nothing.
    void UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& allpartdata, bool multi);
    // Brings the sprites in use towards the number of records: up at once, down by one.
    void UpdatePool(const std::vector<std::shared_ptr<HYParticle>>& partdata);
    // Makes one sprite object ("WaterDrop", on the "Water" layer) below the drawer's object.
    Engine::Ref<Engine::SpriteRenderer> CreateParticle();

    void OnDestroy() override;

protected:
    // Pools, then places a sprite on each record in turn with the colour `colorOf` gives it.
    template <class ColorOf>
    void Draw(const std::vector<std::shared_ptr<HYParticle>>& partdata, ColorOf colorOf);
};

// The colour blends from Foam to Liquid as the curve of the weight goes from 0 to 1.
class FoamWeightDrawer : public HYDrawParticleSystem {
public:
    Engine::Color Foam;
    Engine::Color Liquid;
    Engine::AnimationCurve curve;

    void UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& partdata) override;
    using HYDrawParticleSystem::UpdateParticles;
};

// a = 1 - curve(weight / divisor): from Low to Mid below the threshold, from Mid to High above.
class ThreeColorFoamWeightDrawer : public HYDrawParticleSystem {
public:
    Engine::Color High;
    Engine::Color Mid;
    Engine::Color Low;
    Engine::AnimationCurve curve;
    float divisor = 5.0f;
    float threshold = 0.8f;

    Engine::Color ColorOf(float weight) const;
    void UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& partdata) override;
    using HYDrawParticleSystem::UpdateParticles;
};

// The particle's own colour c, darkened towards c - SubtractColor below the threshold and
// brightened towards c + AddColor above it; the channels are not clamped.
class WeightAndColorDrawer : public HYDrawParticleSystem {
public:
    Engine::Color AddColor{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::Color SubtractColor{0.0f, 0.0f, 0.0f, 1.0f};
    Engine::AnimationCurve curve;
    float divisor = 5.0f;
    float threshold = 0.8f;

    Engine::Color ColorOf(const Engine::Color& c, float weight) const;
    void UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& partdata) override;
    using HYDrawParticleSystem::UpdateParticles;
};

ORBINA_TYPE(HYDrawParticleSystem, "Orbina.Physics.HYDrawParticleSystem", "orbina_physics_components") {
    ORBINA_FIELD(ParticleDrawScale);
    ORBINA_FIELD(DrawParticlesWithThisUserData);
    ORBINA_FIELD(debug);
    ORBINA_FIELD(DropTexture);
}

ORBINA_TYPE(FoamWeightDrawer, "Orbina.Physics.FoamWeightDrawer", "orbina_physics_components") {
    t.Base<HYDrawParticleSystem>();
    ORBINA_FIELD(Foam);
    ORBINA_FIELD(Liquid);
    ORBINA_FIELD(curve);
}

ORBINA_TYPE(ThreeColorFoamWeightDrawer, "Orbina.Physics.ThreeColorFoamWeightDrawer",
            "orbina_physics_components") {
    t.Base<HYDrawParticleSystem>();
    ORBINA_FIELD(High);
    ORBINA_FIELD(Mid);
    ORBINA_FIELD(Low);
    ORBINA_FIELD(curve);
    ORBINA_FIELD(divisor);
    ORBINA_FIELD(threshold);
}

ORBINA_TYPE(WeightAndColorDrawer, "Orbina.Physics.WeightAndColorDrawer", "orbina_physics_components") {
    t.Base<HYDrawParticleSystem>();
    ORBINA_FIELD(AddColor);
    ORBINA_FIELD(SubtractColor);
    ORBINA_FIELD(curve);
    ORBINA_FIELD(divisor);
    ORBINA_FIELD(threshold);
}

} // namespace Orbina::Physics
