#pragma once
// Scene components that play an animator's clips by name through a playable graph.
//
// AnimationPlayableController builds one graph over the animator of its object (clip nodes into a
// mixer, the mixer into the player's script node, the node as the source of an "Animation"
// output on the animator) and plays the clips its key dictionary names. Building again destroys
// the older graph first. Destroying the component destroys its graph.
//
// MainAnimationPlayableController adds the variant objects (active objects in its hierarchy whose
// names contain "Variant", never its own) and the sync asset of its object: Init fills the key
// and layer dictionaries of itself and each variant's controller, and Play(layer) switches them
// all to the layer's clips. Destroying it also destroys the variant controllers.
//
// Warnings go to the engine log.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/animation/AnimationSyncData.h"
#include "modules/animation/PlayAnimationPlayable.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/Playables.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::AnimationPlayable {

class AnimationPlayableController : public Engine::Behaviour {
public:
    // Layer name to clip name.
    using AnimNameDic = Runtime::OrderedDictionary<std::string, std::string>;

    Engine::Ref<Engine::Animator> anim;
    Engine::Playables::PlayableGraph graph;
    std::shared_ptr<PlayAnimationPlayable> playAnimationPlayable;
    std::shared_ptr<AnimKeyDic> animKeyDic = std::make_shared<AnimKeyDic>();
    std::shared_ptr<AnimNameDic> animNameDic = std::make_shared<AnimNameDic>();

    AnimationPlayableController() = default;
    AnimationPlayableController(const AnimationPlayableController& other);

    void Awake() override;
    void OnDestroy() override;

    // Builds the graph named "my_" and the object's name, with game time, and sets it playing.
    virtual void CreatePlayableGraph();
    // Plays a keyed clip (exact name); an unknown name is a warning; nothing before the graph.
    void PlayClipAnimation(const std::string& clipName);
    // Destroys the graph when it is valid.
    void RemoveGraph();
    // The clip of the latest request, or null before the graph exists.
    std::shared_ptr<Engine::AnimationClip> getCurrentRunClip() const;
    // The player's loaded clips in load order; NullReferenceException before the graph exists.
    std::vector<std::shared_ptr<Engine::AnimationClip>> animationClipsArray() const;

    std::shared_ptr<Engine::Animator> Anim() const { return anim.Lock(); }
};

class MainAnimationPlayableController : public AnimationPlayableController {
public:
    std::vector<Engine::Ref<AnimationPlayableController>> subPlayableControllers;
    std::shared_ptr<AnimationPreview::AnimationSyncDataAsset> animData;

    MainAnimationPlayableController() = default;
    MainAnimationPlayableController(const MainAnimationPlayableController& other) = default;

    void OnDestroy() override;
    // Its own graph, then each variant controller's, in list order.
    void CreatePlayableGraph() override;

    // InitAnimData, InitSubPlayableControllers, InitAnimKeyDic.
    void Init();
    // animData becomes the data of the object's AnimationSyncData, when it has one.
    void InitAnimData();
    void InitSubPlayableControllers();
    // Fills the dictionaries from the sync asset. A state whose animator or clip index is past
    // the end of the asset's lists (or of the variants found) is an ArgumentOutOfRangeException;
    // the states before it have filled their entries.
    void InitAnimKeyDic();
    void ClearAnimKeyDic();
    void ClearSubPlayableControllers();

    // Plays the layer's clip on this animator and on each variant. False, with a warning, for an
    // unknown layer; a variant without a clip for the layer is a KeyNotFoundException, raised
    // after the animators before it have switched.
    bool Play(const std::string& layerName);
    // KeyNotFoundException for an unknown layer.
    std::string GetClipNameByLayerName(const std::string& layerName) const;
    std::optional<std::string> GetLayerNameByClipName(const std::string& clipName) const;
    std::optional<std::string> GetDefaultAnimationLayerName() const;

    std::vector<std::shared_ptr<AnimationPlayableController>> SubPlayableControllers() const;
};

ORBINA_TYPE(AnimationPlayableController, "Orbina.Modules.AnimationPlayable.AnimationPlayableController",
            "orbina_modules_animation") {
    using C = AnimationPlayableController;
    t.Base<Engine::Object>();
    t.Property<&C::Anim>("anim");
    ORBINA_FIELD(graph);
    ORBINA_FIELD(playAnimationPlayable);
    ORBINA_FIELD(animKeyDic);
    ORBINA_FIELD(animNameDic);
    ORBINA_METHOD(CreatePlayableGraph);
    ORBINA_METHOD(PlayClipAnimation);
    ORBINA_METHOD(RemoveGraph);
    ORBINA_METHOD(getCurrentRunClip);
    t.Property<&C::animationClipsArray>("animationClipsArray");
}

ORBINA_TYPE(MainAnimationPlayableController,
            "Orbina.Modules.AnimationPlayable.MainAnimationPlayableController", "orbina_modules_animation") {
    using C = MainAnimationPlayableController;
    t.Base<AnimationPlayableController>();
    t.Property<&C::SubPlayableControllers>("subPlayableControllers");
    ORBINA_FIELD(animData);
    ORBINA_METHOD(Init);
    ORBINA_METHOD(InitAnimData);
    ORBINA_METHOD(InitSubPlayableControllers);
    ORBINA_METHOD(InitAnimKeyDic);
    ORBINA_METHOD(ClearAnimKeyDic);
    ORBINA_METHOD(ClearSubPlayableControllers);
    ORBINA_METHOD(Play);
    ORBINA_METHOD(GetClipNameByLayerName);
    ORBINA_METHOD(GetLayerNameByClipName);
    ORBINA_METHOD(GetDefaultAnimationLayerName);
}

} // namespace Orbina::Modules::AnimationPlayable
