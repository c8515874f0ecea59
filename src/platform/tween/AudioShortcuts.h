#pragma once
// Tweens of an audio source and kills by target. A tween made here is filed under its source's
// instance id (never reused), so that every tween still running on a source can be killed at once.

#include <memory>

#include "platform/engine/AudioSource.h"
#include "platform/tween/Tween.h"

namespace Tween {

class AudioShortcuts {
public:
    AudioShortcuts() = delete;

    // Tweens the source's volume from its value when the tween starts to `endValue` over
    // `duration` seconds. A source that is gone by then is left alone.
    static std::shared_ptr<FloatTweener> DOFade(const std::shared_ptr<Engine::AudioSource>& target,
                                                float endValue, float duration);
    // Kills every running tween filed under `target` (completing it first when `complete`);
    // returns how many.
    static int DOKill(const Engine::Object& target, bool complete = false);
};

} // namespace Tween
