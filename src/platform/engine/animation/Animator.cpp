/*
 * Moves each animator's layers through their states and hands the passed markers to ClipEvents. A
 * controller supplies the states, while layers_ holds the position in each of its layers;
 * ResetLayers rebuilds layers_ whenever the controller is set, so one index serves both lists.
 * AdvanceAll runs over the list of live animators and calls Advance on those that may play. Marker
 * handlers run in the middle of this and may call back into the animator, so the loops check their
 * footing again after each delivery.
 */
#include "platform/engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Debug.h"
#include "platform/engine/animation/AnimationSystem.h"
#include "platform/engine/animation/ClipEvents.h"
#include "platform/engine/animation/Playables.h"

namespace Engine {

namespace {

// Holds plain pointers and owns nothing: both constructors add the animator and the destructor
// removes it.
std::vector<Animator*>& Live() {
    static std::vector<Animator*> live;
    return live;
}

} // namespace

Animator::Animator() {
    Live().push_back(this);
    AnimationSystem::Attach();
}

// The copy shares the controller but not the playback position, since setting the controller
// starts its layers afresh. Attaching is left to OnEnable.
Animator::Animator(const Animator& other) : Behaviour(other), speed_(other.speed_) {
    Live().push_back(this);
    SetruntimeAnimatorController(other.controller_);
}

Animator::~Animator() {
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void Animator::OnEnable() {
    AnimationSystem::Attach();
}

void Animator::SetruntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> controller) {
    controller_ = std::move(controller);
    ResetLayers();
}

void Animator::ResetLayers() {
    layers_.clear();
    if (!controller_) {
        return;
    }
    for (const auto& layer : controller_->Layers()) {
        LayerState state;
        // -1 marks a layer without states; CurrentState turns it into null, and Advance then skips
        // the layer.
        state.state = layer.states.empty() ? -1 : 0;
        layers_.push_back(state);
    }
}

int Animator::layerCount() const {
    return static_cast<int>(layers_.size());
}

// layers_ is empty without a controller, so an index that passes this check also means controller_
// is set. The callers dereference it on that ground.
bool Animator::LayerInRange(int layerIndex) const {
    return layerIndex >= 0 && layerIndex < layerCount();
}

std::string Animator::GetLayerName(int layerIndex) const {
    return LayerInRange(layerIndex) ? controller_->Layers()[static_cast<std::size_t>(layerIndex)].name
                                    : std::string();
}

int Animator::GetLayerIndex(const std::string& layerName) const {
    for (int i = 0; i < layerCount(); ++i) {
        if (controller_->Layers()[static_cast<std::size_t>(i)].name == layerName) {
            return i;
        }
    }
    return -1;
}

// The pointer leads into the controller's own state list, so it must not be used after code that
// may replace the controller.
const AnimatorState* Animator::CurrentState(int layerIndex) const {
    if (!LayerInRange(layerIndex)) {
        return nullptr;
    }
    const int state = layers_[static_cast<std::size_t>(layerIndex)].state;
    const auto& states = controller_->Layers()[static_cast<std::size_t>(layerIndex)].states;
    return state >= 0 && state < static_cast<int>(states.size()) ? &states[static_cast<std::size_t>(state)]
                                                                 : nullptr;
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    if (!controller_) {
        Debug::LogWarning("The animator of \"" + Name() + "\" has no controller to play \"" + stateName +
                          "\" with.");
        return;
    }
    const auto& layers = controller_->Layers();
    int foundLayer = -1;
    int foundState = -1;
    // The search ends at the first match. A layer number that does not exist matches no pass of
    // the loop and ends in the warning below.
    for (int l = 0; l < static_cast<int>(layers.size()) && foundLayer < 0; ++l) {
        if (layer != -1 && l != layer) {
            continue;
        }
        const auto& states = layers[static_cast<std::size_t>(l)].states;
        for (int s = 0; s < static_cast<int>(states.size()); ++s) {
            if (states[static_cast<std::size_t>(s)].name == stateName) {
                foundLayer = l;
                foundState = s;
                break;
            }
        }
    }
    if (foundLayer < 0) {
        Debug::LogWarning("The animator of \"" + Name() + "\" has no state \"" + stateName + "\"" +
                          (layer == -1 ? std::string() : " in layer " + std::to_string(layer)) + ".");
        return;
    }
    auto& current = layers_[static_cast<std::size_t>(foundLayer)];
    // Negative infinity is the default argument and stands for "no time given".
    if (std::isinf(normalizedTime) && normalizedTime < 0.0f) {
        if (current.state == foundState) {
            return;
        }
        normalizedTime = 0.0f;
    }
    current.state = foundState;
    const auto& clip =
        layers[static_cast<std::size_t>(foundLayer)].states[static_cast<std::size_t>(foundState)].clip;
    const double length = clip ? clip->length() : 0.0;
    // A fraction of 0.25 in a 2 second clip gives 0.5 seconds. NaN and positive infinity start at
    // 0, as does a state without a clip.
    current.time = std::isfinite(normalizedTime) ? static_cast<double>(normalizedTime) * length : 0.0;
    current.fresh = true;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layerIndex) const {
    if (!LayerInRange(layerIndex)) {
        // Without a controller there are no layers to ask for, so the result is empty and no error
        // is logged.
        if (controller_) {
            Debug::LogError("The animator of \"" + Name() + "\" has no layer " + std::to_string(layerIndex) +
                            ".");
        }
        return {};
    }
    const AnimatorState* state = CurrentState(layerIndex);
    if (state == nullptr || !state->clip) {
        return {};
    }
    // A layer plays one state at a time with no blending, hence the full weight.
    return {AnimatorClipInfo{state->clip, 1.0f}};
}

int Animator::GetCurrentAnimatorClipInfoCount(int layerIndex) const {
    return static_cast<int>(GetCurrentAnimatorClipInfo(layerIndex).size());
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layerIndex) const {
    AnimatorStateInfo info;
    const AnimatorState* state = CurrentState(layerIndex);
    if (state == nullptr) {
        return info;
    }
    info.name = state->name;
    info.speed = state->speed;
    info.length = state->clip ? state->clip->length() : 0.0f;
    const double time = layers_[static_cast<std::size_t>(layerIndex)].time;
    // The time is not wrapped: 5 seconds into a 2 second clip reads 2.5. A zero length would
    // divide by zero, so it reads 0.
    info.normalizedTime = info.length > 0.0f ? static_cast<float>(time / info.length) : 0.0f;
    return info;
}

bool Animator::IsDrivenByGraph() const {
    return Playables::PlayableGraph::Drives(*this);
}

void Animator::Advance(float deltaSeconds) {
    for (int l = 0; l < layerCount(); ++l) {
        const AnimatorState* state = CurrentState(l);
        if (state == nullptr) {
            continue;
        }
        auto& layer = layers_[static_cast<std::size_t>(l)];
        // A frame of 0.1 seconds at animator speed 2 and state speed 0.5 steps 0.1 seconds. A
        // negative product is raised to 0, so the state stands still and never runs backwards.
        const double step = std::max(0.0, static_cast<double>(deltaSeconds) * speed_ * state->speed);
        const double from = layer.time;
        const bool includeFrom = layer.fresh;
        // The time and the flag are stored before any handler runs. A handler that calls Play on
        // this layer sets both again, and its choice must not be overwritten.
        layer.time = from + step;
        layer.fresh = false;
        if (state->clip) {
            auto clip = state->clip; // a handler may change the controller
            ClipEvents::Deliver(GameObject(), clip->MarkersPassed(from, layer.time, includeFrom));
        }
        // A handler may have destroyed the animator, cleared its controller or set one with fewer
        // layers.
        if (IsDestroyed() || !controller_ || l >= layerCount()) {
            return;
        }
    }
}

void Animator::AdvanceAll(float deltaSeconds) {
    // Handlers can create and destroy animators, which changes Live() during the pass. The weak
    // copies let destroyed ones be skipped, and new ones wait for the next pass.
    std::vector<std::weak_ptr<Animator>> animators;
    animators.reserve(Live().size());
    for (Animator* a : Live()) {
        animators.push_back(std::static_pointer_cast<Animator>(a->weak_from_this().lock()));
    }
    for (const auto& weak : animators) {
        auto animator = weak.lock();
        if (animator && !animator->IsDestroyed() && animator->IsActiveAndEnabled() && animator->controller_ &&
            !animator->IsDrivenByGraph()) {
            animator->Advance(deltaSeconds);
        }
    }
}

} // namespace Engine
