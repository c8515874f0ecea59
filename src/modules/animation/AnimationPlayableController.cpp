/*
 * Plays clips by name on an animator through a playable graph, and lets a main object drive its
 * variant objects along with it. A layer name is looked up in animNameDic for a clip name, which
 * must in turn be a key of animKeyDic before the player is asked to switch. On the main
 * controller, Init has to run before CreatePlayableGraph, because it finds the variants whose
 * graphs are built there and fills the dictionaries that Play reads. Variants are held as weak
 * references and locked at each use, so one destroyed elsewhere drops out of playing, clearing and
 * graph building.
 */
#include "modules/animation/AnimationPlayableController.h"

#include <algorithm>

#include "modules/animation/AnimationPlayableUtil.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Modules::AnimationPlayable {

namespace {

// Reports a state that is passed over while filling goes on; OutOfRange is the counterpart that
// ends the fill with an exception.
void SkipState(const std::string& layerName, std::size_t state, const std::string& why) {
    Engine::Debug::LogWarning("Sync data: state " + std::to_string(state) + " of layer \"" + layerName +
                              "\" is skipped: " + why + ".");
}

[[noreturn]] void OutOfRange(const std::string& layerName, std::size_t state, const std::string& why) {
    throw Runtime::ArgumentOutOfRangeException("index", "Sync data: state " + std::to_string(state) +
                                                            " of layer \"" + layerName + "\": " + why + ".");
}

} // namespace

// --- AnimationPlayableController -----------------------------------------------------------------

AnimationPlayableController::AnimationPlayableController(const AnimationPlayableController& other)
    : Behaviour(other), anim(other.anim), animKeyDic(std::make_shared<AnimKeyDic>(*other.animKeyDic)),
      animNameDic(std::make_shared<AnimNameDic>(*other.animNameDic)) {}

void AnimationPlayableController::Awake() {
    // CreatePlayableGraph binds its output to this reference, so Awake has to come before the
    // graph is built.
    anim = GetComponent<Engine::Animator>();
}

void AnimationPlayableController::OnDestroy() {
    RemoveGraph();
}

void AnimationPlayableController::CreatePlayableGraph() {
    // Building again keeps only the newest graph: the older one goes first, so no graph is left
    // driving the animator without an owner.
    RemoveGraph();
    auto owner = GameObject();
    auto newGraph = AnimationPlayableUtil::CreateGraph("my_" + (owner ? owner->Name() : std::string()),
                                                       Engine::Playables::DirectorUpdateMode::GameTime);
    // The player receives the shared pointer to this controller's own key dictionary, the same
    // object that PlayClipAnimation checks and ClearAnimKeyDic empties.
    auto player = AnimationPlayableUtil::CreatePlayAnimationPlayable(newGraph, animKeyDic);
    AnimationPlayableUtil::CreatePlayableOutput(newGraph, player, anim.Lock(), "Animation");
    AnimationPlayableUtil::PlayGraph(newGraph);
    playAnimationPlayable = player;
    graph = newGraph;
}

void AnimationPlayableController::PlayClipAnimation(const std::string& clipName) {
    if (!playAnimationPlayable) {
        return;
    }
    // The name is checked here first, so an unknown clip leaves the player's current clip alone
    // and costs just a warning.
    if (animKeyDic->ContainsKey(clipName)) {
        playAnimationPlayable->PlayAnimation(clipName, 0.0f);
    } else {
        Engine::Debug::LogWarning("动画数据找不到:" + clipName);
    }
}

void AnimationPlayableController::RemoveGraph() {
    // A default-constructed or already destroyed graph is not valid, which makes repeated calls
    // harmless, such as a rebuild followed by OnDestroy.
    if (graph.IsValid()) {
        graph.Destroy();
    }
}

std::shared_ptr<Engine::AnimationClip> AnimationPlayableController::getCurrentRunClip() const {
    return playAnimationPlayable ? playAnimationPlayable->getCurrentRunClip() : nullptr;
}

std::vector<std::shared_ptr<Engine::AnimationClip>> AnimationPlayableController::animationClipsArray() const {
    if (!playAnimationPlayable) {
        // Unlike getCurrentRunClip, which answers null, this throws, so a caller can tell a
        // missing graph from a player with no clips loaded.
        throw Runtime::NullReferenceException("The controller's graph is not built yet.");
    }
    std::vector<std::shared_ptr<Engine::AnimationClip>> clips;
    for (const auto& [name, clip] : playAnimationPlayable->clipDic()) {
        clips.push_back(clip);
    }
    return clips;
}

// --- MainAnimationPlayableController -------------------------------------------------------------

void MainAnimationPlayableController::OnDestroy() {
    AnimationPlayableController::OnDestroy();
    // Runs after the base has removed the main graph; the variant controllers are destroyed as
    // components, while the objects carrying them are left in place.
    ClearSubPlayableControllers();
}

void MainAnimationPlayableController::CreatePlayableGraph() {
    AnimationPlayableController::CreatePlayableGraph();
    // Covers the variants found so far. A variant added to the list later has no graph until this
    // runs again or its own controller builds one.
    for (const auto& sub : SubPlayableControllers()) {
        sub->CreatePlayableGraph();
    }
}

void MainAnimationPlayableController::Init() {
    // The order matters: InitAnimKeyDic reads both animData and the variant list, and a state's
    // number is matched to a variant's position in that list.
    InitAnimData();
    InitSubPlayableControllers();
    InitAnimKeyDic();
}

void MainAnimationPlayableController::InitAnimData() {
    if (auto sync = GetComponent<AnimationPreview::AnimationSyncData>().Lock()) {
        // Without the component, or with it gone, animData keeps whatever it held before.
        animData = sync->data;
    }
}

void MainAnimationPlayableController::InitSubPlayableControllers() {
    subPlayableControllers.clear();
    auto self = GameObject().Lock();
    if (!self) {
        return;
    }
    // The order of this result becomes the order of the variant list, and so decides which state
    // of the sync asset each variant receives: the first one accepted gets state 1, the next state
    // 2.
    for (const auto& ref : self->GetComponentsInChildren<Engine::Animator>(false)) {
        auto animator = ref.Lock();
        if (!animator) {
            continue;
        }
        auto go = animator->GameObject().Lock();
        // The name test is case-sensitive and matches anywhere: "HeroVariant_1" is accepted,
        // "Hero_variant" is not. The object itself is left out because it is animator 0, handled
        // by this controller.
        if (!go || go == self || go->Name().find("Variant") == std::string::npos) {
            continue;
        }
        Engine::Ref<AnimationPlayableController> controller = go->GetComponent<AnimationPlayableController>();
        if (!controller) {
            controller = go->AddComponent<AnimationPlayableController>();
        }
        // Each controller takes one slot. A second entry for the same controller would shift the
        // state numbers of the variants behind it.
        if (std::find(subPlayableControllers.begin(), subPlayableControllers.end(), controller) ==
            subPlayableControllers.end()) {
            subPlayableControllers.push_back(controller);
        }
    }
}

void MainAnimationPlayableController::InitAnimKeyDic() {
    // With no asset the dictionaries are left as they are, not emptied.
    if (!animData) {
        return;
    }
    // Old entries go first, so layers or clips that the present asset lacks do not survive a
    // second Init.
    ClearAnimKeyDic();
    const auto& clipStates = animData->clipStates;
    for (const auto& layer : animData->animLayers) {
        for (std::size_t j = 0; j < layer.animStates.size(); ++j) {
            // Data the asset or the hierarchy does not hold is an error to the caller; what the
            // states before it wrote stays.
            if (j >= clipStates.size()) {
                OutOfRange(layer.layerName, j,
                           "there are only " + std::to_string(clipStates.size()) + " clip states");
            }
            // Clip states are numbered by animator, not by layer: state j of every layer picks
            // from the same list clipStates[j].
            const auto& infos = clipStates[j].clipInfos;
            const int index = layer.animStates[j].curClipStatesIndex;
            // With 3 clips, indices 0 to 2 pass while -1 and 3 throw; an empty list rejects every
            // index.
            if (index < 0 || static_cast<std::size_t>(index) >= infos.size()) {
                OutOfRange(layer.layerName, j,
                           "clip index " + std::to_string(index) + " is outside its " +
                               std::to_string(infos.size()) + " clips");
            }
            AnimationPlayableController* target = this;
            // Declared outside the branch so that it keeps the variant alive while target points
            // into it.
            std::shared_ptr<AnimationPlayableController> variant;
            if (j > 0) {
                // State 0 is this controller and state j is slot j - 1. With two variants, states
                // 1 and 2 use slots 0 and 1, and state 3 throws because 2 >= 2.
                if (j - 1 >= subPlayableControllers.size()) {
                    OutOfRange(layer.layerName, j,
                               "there are only " + std::to_string(subPlayableControllers.size()) +
                                   " variants");
                }
                // Indexes the stored list, not SubPlayableControllers(), whose result closes up
                // over destroyed variants and would give the later ones the wrong states.
                variant = subPlayableControllers[j - 1].Lock();
                if (!variant) {
                    // A variant controller destroyed since it was found has no dictionaries left.
                    SkipState(layer.layerName, j, "its variant controller is gone");
                    continue;
                }
                target = variant.get();
            }
            const auto& info = infos[static_cast<std::size_t>(index)];
            // The two entries form a chain: layer name to clip name, then clip name to path. Both
            // must go to the same controller, or Play would find a clip name its key dictionary
            // lacks.
            target->animKeyDic->Set(info.clipName, info.clipPath);
            target->animNameDic->Set(layer.layerName, info.clipName);
        }
    }
}

void MainAnimationPlayableController::ClearAnimKeyDic() {
    // Empties the dictionaries in place; replacing them would part this controller from the key
    // dictionary already handed to its player.
    animKeyDic->Clear();
    animNameDic->Clear();
    for (const auto& sub : SubPlayableControllers()) {
        sub->animKeyDic->Clear();
        sub->animNameDic->Clear();
    }
}

void MainAnimationPlayableController::ClearSubPlayableControllers() {
    // Takes the live controllers and empties the list before destroying them, so code that runs
    // during destruction finds no variants listed.
    const auto subs = SubPlayableControllers();
    subPlayableControllers.clear();
    for (const auto& sub : subs) {
        Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(sub));
    }
}

bool MainAnimationPlayableController::Play(const std::string& layerName) {
    const std::string* clipName = animNameDic->Find(layerName);
    // The main controller's entry decides whether the layer exists; when it is missing or empty,
    // no variant is touched.
    if (clipName == nullptr || clipName->empty()) {
        Engine::Debug::LogWarning("播放动画失败, 找不到动画层:" + layerName);
        return false;
    }
    PlayClipAnimation(*clipName);
    for (const auto& sub : SubPlayableControllers()) {
        const std::string* variantClip = sub->animNameDic->Find(layerName);
        if (variantClip == nullptr) {
            // The animators before it have switched already.
            throw Runtime::KeyNotFoundException("The variant \"" + sub->Name() +
                                                "\" has no clip for the layer \"" + layerName + "\".");
        }
        sub->PlayClipAnimation(*variantClip);
    }
    // True means the layer was found on all of them, not that each one switched: PlayClipAnimation
    // reports nothing back when its graph is not built or the clip has no key.
    return true;
}

std::string MainAnimationPlayableController::GetClipNameByLayerName(const std::string& layerName) const {
    if (const std::string* clipName = animNameDic->Find(layerName)) {
        return *clipName;
    }
    throw Runtime::KeyNotFoundException("The layer \"" + layerName + "\" has no clip.");
}

std::optional<std::string>
MainAnimationPlayableController::GetLayerNameByClipName(const std::string& clipName) const {
    // Searches this controller's own layers, not the variants'. When several layers share a clip,
    // the first in dictionary order is returned.
    for (const auto& [layer, clip] : *animNameDic) {
        if (clip == clipName) {
            return layer;
        }
    }
    return std::nullopt;
}

std::optional<std::string> MainAnimationPlayableController::GetDefaultAnimationLayerName() const {
    if (animNameDic->empty()) {
        return std::nullopt;
    }
    // The first entry is the first layer that InitAnimKeyDic wrote for this animator; a layer with
    // no states writes nothing and cannot be the default.
    return animNameDic->EntryAt(0).first;
}

std::vector<std::shared_ptr<AnimationPlayableController>>
MainAnimationPlayableController::SubPlayableControllers() const {
    // The shared pointers returned keep the controllers alive while the caller loops over them.
    // Positions can differ from the stored list once a variant is gone.
    std::vector<std::shared_ptr<AnimationPlayableController>> live;
    for (const auto& ref : subPlayableControllers) {
        if (auto sub = ref.Lock()) {
            live.push_back(sub);
        }
    }
    return live;
}

} // namespace Orbina::Modules::AnimationPlayable
