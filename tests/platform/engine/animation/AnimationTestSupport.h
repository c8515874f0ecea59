/*
 * Supplies the building blocks for animation tests, which fit together in one chain: markers go
 * into clips, clips become states of a controller, and an animator playing that controller
 * delivers the markers to the receiver. Delivery goes by name, so the strings given to Marker have
 * to match the handlers registered at the end.
 */
#pragma once
// A component that takes clip event markers by handler name and records each call, and helpers
// to make clips and controllers.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/animation/AnimationClip.h"
#include "platform/engine/animation/RuntimeAnimatorController.h"
#include "platform/runtime/TypeRegistry.h"

namespace AnimationTests {

class ClipReceiver : public Engine::Behaviour {
public:
    std::vector<std::string> calls;

    // A null marker is recorded as "null" instead of crashing, so a wrong delivery shows up in the
    // compared list.
    void OnAnimEvent(std::shared_ptr<Engine::AnimationEvent> marker) {
        calls.push_back("OnAnimEvent:" + (marker ? marker->stringParameter : std::string("null")));
    }
    void DoStringAction(std::string text) { calls.push_back("DoStringAction:" + text); }
    void DoAction() { calls.push_back("DoAction"); }
    // Throws without recording, to let a test see what a failing handler does to later markers.
    void Boom() { throw std::runtime_error("handler failed"); }
};

inline std::shared_ptr<Engine::AnimationEvent> Marker(float time, std::string function,
                                                      std::string text = "") {
    auto marker = std::make_shared<Engine::AnimationEvent>();
    marker->time = time;
    marker->functionName = std::move(function);
    marker->stringParameter = std::move(text);
    return marker;
}

inline std::shared_ptr<Engine::AnimationClip> Clip(std::string name, float length, bool looping = false) {
    return std::make_shared<Engine::AnimationClip>(std::move(name), length, looping);
}

// One layer "Base" with a state per clip, named after the clip.
inline std::shared_ptr<Engine::RuntimeAnimatorController>
Controller(const std::vector<std::shared_ptr<Engine::AnimationClip>>& clips) {
    Engine::AnimatorControllerLayer layer{"Base", {}};
    for (const auto& clip : clips) {
        // The state shares the clip rather than copying it, so markers a test adds after building
        // the controller still fire.
        layer.states.push_back({clip->Name(), clip, 1.0f});
    }
    return std::make_shared<Engine::RuntimeAnimatorController>(
        "controller", std::vector<Engine::AnimatorControllerLayer>{layer});
}

ORBINA_TYPE(ClipReceiver, "AnimationTests.ClipReceiver", "engine_animation_tests") {
    t.Base<Engine::Object>();
    ORBINA_METHOD(OnAnimEvent);
    ORBINA_METHOD(DoStringAction);
    ORBINA_METHOD(DoAction);
    ORBINA_METHOD(Boom);
}

} // namespace AnimationTests
