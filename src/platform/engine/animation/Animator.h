#pragma once
// The animator component: plays its controller's states, one per layer, each frame in the
// Player's animation phase, advancing the state's time by the scaled frame time times the
// animator's speed times the state's speed, and firing the clip markers it passes on the
// components of its object (see ClipEvents.h). A looping clip wraps; any other holds at its end.
// Only an animator that is active and enabled plays; one driven by an output of a playing graph
// (Playables.h) leaves its own states where they are while the graph drives it.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/animation/AnimationClip.h"
#include "platform/engine/animation/RuntimeAnimatorController.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

// One clip a layer plays now, with its weight.
struct AnimatorClipInfo {
    std::shared_ptr<AnimationClip> clip;
    float weight = 0.0f;
};

// Where a layer is: its state, the time into it as a fraction of the clip's length (it keeps
// growing past 1 as the state plays on), the clip's length and the state's speed.
struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 0.0f;

    bool IsName(const std::string& stateName) const { return !name.empty() && name == stateName; }
};

class Animator final : public Behaviour {
public:
    Animator();
    Animator(const Animator& other);
    ~Animator() override;

    std::shared_ptr<RuntimeAnimatorController> runtimeAnimatorController() const { return controller_; }
    // Every layer starts over at its first state.
    void SetruntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> controller);
    float speed() const { return speed_; }
    void Setspeed(float speed) { speed_ = speed; }

    int layerCount() const;
    // Empty for a layer that does not exist.
    std::string GetLayerName(int layerIndex) const;
    // -1 for an unknown name.
    int GetLayerIndex(const std::string& layerName) const;

    // Plays the named state of the layer from the normalised time (a fraction of the clip's
    // length). Layer -1 plays the state in the first layer that has it. The default time leaves a
    // state that is already playing where it is and starts any other at 0. An unknown state or
    // layer, or an animator without a controller, is a warning and changes nothing.
    void Play(const std::string& stateName, int layer = -1,
              float normalizedTime = -std::numeric_limits<float>::infinity());
    // Empty for a layer that does not exist (logged as an error) or plays nothing.
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layerIndex) const;
    int GetCurrentAnimatorClipInfoCount(int layerIndex) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex) const;

    // True while an output of a playing graph with a source drives this animator.
    bool IsDrivenByGraph() const;

    // Engine-internal: plays every animator's layers for one frame (the animation phase).
    static void AdvanceAll(float deltaSeconds);

    void OnEnable() override;

private:
    struct LayerState {
        int state = -1;
        double time = 0.0;
        // Markers at the current time fire on the next advance (the state has just started there).
        bool fresh = true;
    };

    const AnimatorState* CurrentState(int layerIndex) const;
    bool LayerInRange(int layerIndex) const;
    void ResetLayers();
    void Advance(float deltaSeconds);

    std::shared_ptr<RuntimeAnimatorController> controller_;
    float speed_ = 1.0f;
    std::vector<LayerState> layers_;
};

ORBINA_TYPE(AnimatorClipInfo, "Vireo.AnimatorClipInfo", "Vireo.AnimationModule") {
    t.ValueType();
    ORBINA_FIELD(clip);
    ORBINA_FIELD(weight);
}

ORBINA_TYPE(AnimatorStateInfo, "Vireo.AnimatorStateInfo", "Vireo.AnimationModule") {
    t.ValueType();
    ORBINA_FIELD(normalizedTime);
    ORBINA_FIELD(length);
    ORBINA_FIELD(speed);
    ORBINA_METHOD(IsName);
}

ORBINA_TYPE(Animator, "Vireo.Animator", "Vireo.AnimationModule") {
    using A = Animator;
    t.Base<Object>();
    t.Property<&A::runtimeAnimatorController, &A::SetruntimeAnimatorController>("runtimeAnimatorController");
    t.Property<&A::speed, &A::Setspeed>("speed");
    t.Property<&A::layerCount>("layerCount");
    t.Property<&A::Enabled, &A::SetEnabled>("enabled");
    ORBINA_METHOD(GetLayerName);
    ORBINA_METHOD(GetLayerIndex);
    t.Method<&A::Play>("Play").Defaults(
        {Runtime::Box(-1), Runtime::Box(-std::numeric_limits<float>::infinity())});
    ORBINA_METHOD(GetCurrentAnimatorClipInfo);
    ORBINA_METHOD(GetCurrentAnimatorClipInfoCount);
    ORBINA_METHOD(GetCurrentAnimatorStateInfo);
}

} // namespace Engine
