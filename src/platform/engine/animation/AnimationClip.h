#pragma once
// An animation clip asset: a name, a length in seconds, whether it loops, and its event markers.
// There is no pose data; playback only moves a time through the clip and fires the markers it
// passes. Markers belong to the clip, so every animator and graph playing it sees the same ones.
//
// A clip in a bundle is a JSON description (".anim"):
//   { "length": 2.0, "loop": false,
//     "events": [ { "time": 1.0, "functionName": "DoAction", "stringParameter": "" } ] }

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/animation/AnimationEvent.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

class AnimationClip final : public Object {
public:
    AnimationClip() = default;
    AnimationClip(std::string name, float lengthSeconds, bool looping = false);

    // FormatException for a description that is not as above.
    static std::shared_ptr<AnimationClip> FromJson(std::string_view description);

    float length() const { return length_; }
    // Negative lengths count as 0.
    void Setlength(float seconds);
    bool isLooping() const { return looping_; }
    void SetisLooping(bool looping) { looping_ = looping; }

    // Copies of the markers, in time order (markers of equal time in the order they were added).
    std::vector<std::shared_ptr<AnimationEvent>> events() const;
    // Replaces every marker by copies of these (null entries are left out).
    void Setevents(const std::vector<std::shared_ptr<AnimationEvent>>& markers);
    // Adds a copy of the marker (nothing for null).
    void AddEvent(const std::shared_ptr<AnimationEvent>& marker);

    // The markers as stored, in time order.
    const std::vector<AnimationEvent>& Markers() const { return markers_; }
    // The markers that playback passes going from `from` to `to` seconds (to >= from), in the
    // order they are passed: those after `from` up to and including `to`, and those at `from`
    // itself when `includeFrom` (playback starting there). A looping clip wraps at its length;
    // any other holds at its end, so its markers fire at most once per pass.
    std::vector<AnimationEvent> MarkersPassed(double from, double to, bool includeFrom) const;

private:
    void Insert(const AnimationEvent& marker);

    float length_ = 0.0f;
    bool looping_ = false;
    std::vector<AnimationEvent> markers_;
};

ORBINA_TYPE(AnimationClip, "Vireo.AnimationClip", "Vireo.AnimationModule") {
    using C = AnimationClip;
    t.Base<Object>();
    t.Property<&C::length, &C::Setlength>("length");
    t.Property<&C::isLooping, &C::SetisLooping>("isLooping");
    t.Property<&C::events, &C::Setevents>("events");
    ORBINA_METHOD(AddEvent);
}

} // namespace Engine
