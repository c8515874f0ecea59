#pragma once
// The sync asset that drives a main animated object and its variant objects as one: for each
// named layer, the clip each animator plays (entry 0 the main animator, entry k the k-th
// variant), chosen from the clips listed for that animator. Authored in the editor tool and
// read-only at run time.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::AnimationPreview {

struct ClipInfo {
    // The clip's name as the engine knows it, the tool's identifier (not read at run time) and
    // the clip's key in the addressable-content store.
    std::string clipName;
    std::string clipGuid;
    std::string clipPath;
};

// The clips available to one animator.
struct ClipState {
    std::vector<ClipInfo> clipInfos;
};

struct AnimationState {
    // Index into the clip infos of the animator's clip state.
    int curClipStatesIndex = 0;
    std::string curClipStatesGuid;
};

struct AnimationLayer {
    std::string layerName;
    // Entry j: the clip of animator j for this layer.
    std::vector<AnimationState> animStates;
};

class AnimationSyncDataAsset final : public Engine::Object {
public:
    std::vector<AnimationLayer> animLayers;
    std::vector<ClipState> clipStates;
};

// The sync asset of the object it is on; set in the scene.
class AnimationSyncData : public Engine::Behaviour {
public:
    std::shared_ptr<AnimationSyncDataAsset> data;
};

ORBINA_TYPE(ClipInfo, "Orbina.AnimationPreview.ClipInfo", "orbina_modules_animation") {
    ORBINA_FIELD(clipName);
    ORBINA_FIELD(clipGuid);
    ORBINA_FIELD(clipPath);
}
ORBINA_TYPE(ClipState, "Orbina.AnimationPreview.ClipState", "orbina_modules_animation") {
    ORBINA_FIELD(clipInfos);
}
ORBINA_TYPE(AnimationState, "Orbina.AnimationPreview.AnimationState", "orbina_modules_animation") {
    ORBINA_FIELD(curClipStatesIndex);
    ORBINA_FIELD(curClipStatesGuid);
}
ORBINA_TYPE(AnimationLayer, "Orbina.AnimationPreview.AnimationLayer", "orbina_modules_animation") {
    ORBINA_FIELD(layerName);
    ORBINA_FIELD(animStates);
}
ORBINA_TYPE(AnimationSyncDataAsset, "Orbina.AnimationPreview.AnimationSyncDataAsset",
            "orbina_modules_animation") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(animLayers);
    ORBINA_FIELD(clipStates);
}
ORBINA_TYPE(AnimationSyncData, "Orbina.AnimationPreview.AnimationSyncData", "orbina_modules_animation") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(data);
}

} // namespace Orbina::AnimationPreview
