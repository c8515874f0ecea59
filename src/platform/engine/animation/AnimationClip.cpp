/*
 * Builds clips from JSON or from code, and works out which markers a stretch of playback passes.
 * FromJson, Setevents and AddEvent all store markers through Insert, which keeps markers_ sorted
 * by time, and MarkersPassed relies on that order for its result. The clip holds no playback
 * position: the caller passes both ends of the span in unwrapped seconds, and MarkersPassed does
 * the wrapping or the holding at the end.
 */
#include "platform/engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Json.h"

namespace Engine {

namespace {

// A loop count beyond which a pass stops wrapping: a clip far shorter than a frame fires its
// markers this many times at most in one frame.
constexpr double kMaxLoopsPerPass = 64.0;

// The span is open at lo and closed at hi, so back-to-back passes of 0 to 1 and 1 to 2 report a
// marker at 1 once, in the first of them.
void Collect(const std::vector<AnimationEvent>& markers, double lo, double hi, bool includeLo,
             std::vector<AnimationEvent>& out) {
    for (const auto& m : markers) {
        const double t = m.time;
        if ((t > lo || (includeLo && t == lo)) && t <= hi) {
            out.push_back(m);
        }
    }
}

} // namespace

AnimationClip::AnimationClip(std::string name, float lengthSeconds, bool looping) : looping_(looping) {
    SetName(std::move(name));
    Setlength(lengthSeconds);
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(std::string_view description) {
    const auto root = Runtime::Json::Parse(description);
    if (!root.IsObject()) {
        throw Runtime::FormatException("An animation clip description must be a JSON object.");
    }
    auto clip = std::make_shared<AnimationClip>();
    if (const auto* length = root.Find("length")) {
        const double seconds = length->AsNumber("length");
        // The range is checked on the double, before it is narrowed to float; isfinite also turns
        // away NaN.
        if (!std::isfinite(seconds) || seconds < 0.0 || seconds > 1e7) {
            throw Runtime::FormatException("An animation clip's length must be 0 to 1e7 seconds.");
        }
        clip->Setlength(static_cast<float>(seconds));
    }
    if (const auto* loop = root.Find("loop")) {
        clip->SetisLooping(loop->AsBool("loop"));
    }
    if (const auto* events = root.Find("events")) {
        for (const auto& e : events->AsArray("events")) {
            AnimationEvent marker;
            if (const auto* time = e.Find("time")) {
                marker.time = static_cast<float>(time->AsNumber("time"));
            }
            if (const auto* fn = e.Find("functionName")) {
                marker.functionName = fn->AsString("functionName");
            }
            if (const auto* text = e.Find("stringParameter")) {
                marker.stringParameter = text->AsString("stringParameter");
            }
            clip->Insert(marker);
        }
    }
    return clip;
}

void AnimationClip::Setlength(float seconds) {
    // The comparison is false for NaN, so NaN becomes 0 too.
    length_ = seconds > 0.0f ? seconds : 0.0f;
}

std::vector<std::shared_ptr<AnimationEvent>> AnimationClip::events() const {
    std::vector<std::shared_ptr<AnimationEvent>> copies;
    copies.reserve(markers_.size());
    for (const auto& m : markers_) {
        copies.push_back(std::make_shared<AnimationEvent>(m));
    }
    return copies;
}

void AnimationClip::Setevents(const std::vector<std::shared_ptr<AnimationEvent>>& markers) {
    markers_.clear();
    for (const auto& m : markers) {
        if (m) {
            Insert(*m);
        }
    }
}

void AnimationClip::AddEvent(const std::shared_ptr<AnimationEvent>& marker) {
    if (marker) {
        Insert(*marker);
    }
}

void AnimationClip::Insert(const AnimationEvent& marker) {
    // upper_bound finds the place behind markers of equal time: a new marker at 2 added to 1, 2, 3
    // goes after the old 2.
    auto at = std::upper_bound(markers_.begin(), markers_.end(), marker.time,
                               [](float t, const AnimationEvent& m) { return t < m.time; });
    markers_.insert(at, marker);
}

std::vector<AnimationEvent> AnimationClip::MarkersPassed(double from, double to, bool includeFrom) const {
    std::vector<AnimationEvent> out;
    // Written as !(to >= from) so that NaN is refused along with a backward span.
    if (markers_.empty() || !(to >= from) || !std::isfinite(from) || !std::isfinite(to)) {
        return out;
    }
    const double length = length_;
    if (!looping_ || length <= 0.0) {
        // Both ends are held at the length. In a 2 second clip, 1.5 to 2.5 becomes 1.5 to 2, and
        // the pass after it becomes 2 to 2, which is empty unless includeFrom is set.
        const double lo = std::min(from, length);
        const double hi = std::min(to, length);
        Collect(markers_, lo, hi, includeFrom, out);
        return out;
    }
    double firstLoop = std::floor(from / length);
    double lastLoop = std::floor(to / length);
    lastLoop = std::min(lastLoop, firstLoop + kMaxLoopsPerPass);
    // With length 2, a pass from 1.5 to 4.5 visits loops 0, 1 and 2 as the spans 1.5 to 2, 0 to 2
    // and 0 to 0.5. Loops after the first include their start, because the wrap lands on it.
    for (double loop = firstLoop; loop <= lastLoop; loop += 1.0) {
        const bool first = loop == firstLoop;
        const bool last = loop == lastLoop;
        const double lo = first ? from - loop * length : 0.0;
        const double hi = last ? std::min(to - loop * length, length) : length;
        Collect(markers_, lo, hi, first ? includeFrom : true, out);
    }
    return out;
}

} // namespace Engine
