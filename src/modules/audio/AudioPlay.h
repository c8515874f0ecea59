#pragma once
// One pooled audio player (AudioPlay) and the pool (AudioPlayManager). A player plays one clip at
// a time on its audio source, counts its passes through the clip each frame and fires its finish,
// time and tempo callbacks, fades its volume, and goes back to its pool when it stops.
//
// Pass counting runs only while a player with a positive loop count plays: endless players
// (music) fire neither finish nor time callbacks. A pass is counted when the playback time wraps
// within 0.05 s of the clip's end, so at low frame rates a pass whose last sampled time lay
// further from the end is missed.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "modules/audio/AudioTypes.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace Orbina::Modules::Audio {

class AudioPlayManager;
class AudioPlay;

using AudioPlayList = std::vector<std::shared_ptr<AudioPlay>>;

class AudioPlay : public Engine::Behaviour {
public:
    using Callback = std::function<void()>;

    std::shared_ptr<Engine::AudioSource> audioSource;
    std::shared_ptr<Engine::AudioClip> audioClip;
    AudioState audioState = AudioState::Idle;
    AudioType audioType = AudioType::None;
    std::weak_ptr<AudioPlayManager> audioPlayManager;

    Callback _finishCallback;
    bool _isStopCallback = false;
    float clipLength = 0.0f;
    bool isStartUpdate = false;
    float lastTime = 0.0f;
    int playTimes = 0;
    int loopTimes = 1;
    std::optional<float> callbackTime;
    bool onceCallback = false;
    Callback _timeCallback;
    std::shared_ptr<Tween::Tween> _volumeFadeTweener;
    std::shared_ptr<Tween::Tween> _tempoTweener;
    Callback _onlyCallback;
    // The list holds the player, so the player only points back to it.
    std::weak_ptr<AudioPlayList> _group;

    // Plays `clip` unless the source already plays that very clip; the source loops for every
    // loop count but 1, and passes are counted for a positive one.
    void Play(const std::shared_ptr<Engine::AudioClip>& clip, int loop, float volume, float pitch,
              float spatialBlend = 0.0f, float panStereo = 0.0f);
    // Stops the source, leaves the player's list (with isRemoveGroup), runs the finish callback
    // when it was set to run on a stop and the only-callback, and returns the player to its pool.
    void Stop(bool isRemoveGroup = true);
    // Makes the pass under way the last.
    void StopLater();
    void Pause();
    void Resume();
    // Loop counts of 0 or less play endlessly.
    void SetLoop(int loop);
    void SetVolume(float volume);
    void SetPitch(float pitch);
    void SetTime(float time);
    float GetDuration() const { return clipLength; }
    void SetFinishCallback(Callback callback, bool isStopCallback = false);
    void SetOnlyCallback(Callback callback);
    // Fires when the playback time crosses `time` (only once with isOnce).
    void SetTimeCallback(float time, Callback callback, bool isOnce = false);
    // Fires once at the next boundary of `tempo` beats at `speed` beats a minute, counted from the
    // clip's start, or at the clip's end when that comes first. A speed or tempo of 0 or less is
    // refused.
    void SetTempoCallback(float speed, float tempo, Callback callback);
    std::shared_ptr<Tween::Tween> VolumeFadeTo(float time, float volume);
    std::shared_ptr<Tween::Tween> VolumeFadeOut(float time) { return VolumeFadeTo(time, 0.0f); }
    std::shared_ptr<Tween::Tween> VolumeFadeIn(float time) { return VolumeFadeTo(time, 1.0f); }
    void StopVolumeFade();
    // Resets the player for its pool.
    void Initial(const std::shared_ptr<AudioPlayManager>& manager);
    void SetTag(const std::string& name);
    void SetGroup(const std::shared_ptr<AudioPlayList>& group);

    void Update() override;
    void OnDestroy() override;

private:
    void KillTempoWaits();

    // Every tempo wait still pending, the remembered one among them.
    std::vector<std::weak_ptr<Tween::Tween>> tempoWaits_;
    float tempoCounter_ = 0.0f;
};

// The pool of audio players under the manager's object: idle players wait on inactive objects
// named "SleepObject"; the pool grows by one whenever it is empty and never shrinks.
class AudioPlayManager : public std::enable_shared_from_this<AudioPlayManager> {
public:
    static constexpr const char* kSleepName = "SleepObject";

    // A pool of `count` idle players under `parent`.
    static std::shared_ptr<AudioPlayManager> Create(Engine::Ref<Engine::Transform> parent, int count = 10);

    // The first idle player, its object active and named `name` (a new one when none is idle).
    std::shared_ptr<AudioPlay> Take(const std::string& name);
    // Back to the pool: renamed, last among its siblings, inactive and reset.
    void Recycle(const std::shared_ptr<AudioPlay>& player);

    std::vector<std::shared_ptr<AudioPlay>> _sleepPool;
    Engine::Ref<Engine::Transform> parent;

private:
    AudioPlayManager() = default;
    void AddIdle();
};

ORBINA_TYPE(AudioPlayManager, "Orbina.Modules.Audio.AudioPlayManager", "orbina_modules_audio") {}

ORBINA_TYPE(AudioPlay, "Orbina.Modules.Audio.AudioPlay", "orbina_modules_audio") {
    ORBINA_FIELD(audioSource);
    ORBINA_FIELD(audioClip);
    ORBINA_FIELD(audioState);
    ORBINA_FIELD(audioType);
    ORBINA_METHOD(Play).Defaults({0.0f, 0.0f});
    ORBINA_METHOD(Stop).Defaults({true});
    ORBINA_METHOD(StopLater);
    ORBINA_METHOD(Pause);
    ORBINA_METHOD(Resume);
    ORBINA_METHOD(SetLoop);
    ORBINA_METHOD(SetVolume);
    ORBINA_METHOD(SetPitch);
    ORBINA_METHOD(SetTime);
    ORBINA_METHOD(GetDuration);
    ORBINA_METHOD(SetFinishCallback).Defaults({false});
    ORBINA_METHOD(SetOnlyCallback);
    ORBINA_METHOD(SetTimeCallback).Defaults({false});
    ORBINA_METHOD(SetTempoCallback);
    ORBINA_METHOD(VolumeFadeTo);
    ORBINA_METHOD(VolumeFadeOut);
    ORBINA_METHOD(VolumeFadeIn);
    ORBINA_METHOD(StopVolumeFade);
    ORBINA_METHOD(Initial);
    ORBINA_METHOD(SetTag);
    ORBINA_METHOD(SetGroup);
}

} // namespace Orbina::Modules::Audio
