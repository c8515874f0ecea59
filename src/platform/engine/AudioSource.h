#pragma once
// A source that plays one audio clip. There is no sound output: a playing source only runs a
// clock, advanced once a frame in the Player's audio phase by the frame time (unscaled, as audio
// ignores the time scale) times the pitch. A looping source wraps at the clip's end; any other
// stops there with its time back at 0. A paused source, one without a clip and one that is not
// active and enabled keep their time. Volume, mute, spatial blend, pan and the output group are
// kept for whoever reads them.

#include <memory>

#include "platform/engine/AudioClip.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/Behaviour.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

class AudioSource : public Behaviour {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip() const { return clip_; }
    // A different clip stops the source and puts its time back to 0.
    void Setclip(std::shared_ptr<AudioClip> clip);
    // Seconds into the clip.
    float time() const { return time_; }
    // Clamped into the clip (0 without one).
    void Settime(float seconds);
    float volume() const { return volume_; }
    // Clamped to 0..1.
    void Setvolume(float volume);
    float pitch() const { return pitch_; }
    // Clamped to -3..3.
    void Setpitch(float pitch);
    bool loop() const { return loop_; }
    void Setloop(bool loop) { loop_ = loop; }
    bool mute() const { return mute_; }
    void Setmute(bool mute) { mute_ = mute; }
    float spatialBlend() const { return spatialBlend_; }
    void SetspatialBlend(float blend);
    float panStereo() const { return panStereo_; }
    void SetpanStereo(float pan);
    std::shared_ptr<Audio::AudioMixerGroup> outputAudioMixerGroup() const { return output_; }
    void SetoutputAudioMixerGroup(std::shared_ptr<Audio::AudioMixerGroup> group) {
        output_ = std::move(group);
    }

    // Plays from the current time (a paused source goes on from where it was).
    void Play();
    // Stops and puts the time back to 0.
    void Stop();
    void Pause();
    void UnPause();
    // Playing and not paused.
    bool isPlaying() const { return playing_ && !paused_; }

    // Advances the clock of every live source by `seconds` of frame time; the audio phase calls it.
    static void AdvanceAll(float seconds);

    void OnEnable() override;
    void OnDisable() override;

private:
    void Advance(float seconds);

    std::shared_ptr<AudioClip> clip_;
    float time_ = 0.0f;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool mute_ = false;
    float spatialBlend_ = 0.0f;
    float panStereo_ = 0.0f;
    std::shared_ptr<Audio::AudioMixerGroup> output_;
    bool playing_ = false;
    bool paused_ = false;
    bool listed_ = false;
};

ORBINA_TYPE(AudioSource, "Vireo.AudioSource", "Vireo.AudioModule") {
    ORBINA_PROPERTY(clip);
    ORBINA_PROPERTY(time);
    ORBINA_PROPERTY(volume);
    ORBINA_PROPERTY(pitch);
    ORBINA_PROPERTY(loop);
    ORBINA_PROPERTY(mute);
    ORBINA_PROPERTY(spatialBlend);
    ORBINA_PROPERTY(panStereo);
    ORBINA_PROPERTY(outputAudioMixerGroup);
    ORBINA_GETTER(isPlaying);
    ORBINA_METHOD(Play);
    ORBINA_METHOD(Stop);
    ORBINA_METHOD(Pause);
    ORBINA_METHOD(UnPause);
}

} // namespace Engine
