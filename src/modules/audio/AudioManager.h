#pragma once
// The games' audio on three channels (music, sounds, voices) through a pool of reusable players.
// One manager lives on a persistent scene object; it loads clips from the addressable-content
// store (voices by key and language), keeps per-channel volumes and pitches, routes each player
// to its channel's group of the mixer and keeps the music volume and pitch in the player
// preferences. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/resources/AddressableAsset.h"
#include "modules/audio/AudioClipManager.h"
#include "modules/audio/AudioPlay.h"
#include "platform/engine/AudioMixer.h"
#include "platform/engine/Behaviour.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Audio {

class AudioManager : public Engine::Behaviour {
public:
    using LoadType = Addressable::LoadType;

    static std::shared_ptr<AudioManager> GetInstance() { return Instance.Lock(); }
    static void SetInstance(const std::shared_ptr<AudioManager>& manager) { Instance = manager; }
    static inline Engine::Ref<AudioManager> Instance;

    float MusicVolume = 1.0f;
    float SoundVolume = 1.0f;
    float VoiceVolume = 1.0f;
    float MusicPitch = 1.0f;
    float SoundPitch = 1.0f;
    float VoicePitch = 1.0f;

    // The current music player; forgotten when it stops.
    std::shared_ptr<AudioPlay> _audioMusic;
    std::shared_ptr<AudioPlayList> _audioSounds = std::make_shared<AudioPlayList>();
    std::shared_ptr<AudioPlayList> _audioVoices = std::make_shared<AudioPlayList>();
    std::shared_ptr<AudioPlayManager> _audioPlayManager;
    std::shared_ptr<AudioClipManager> _audioClipManager;
    // Set in the scene: groups "Master", then music, sound and voice below it.
    std::shared_ptr<Engine::Audio::AudioMixer> _masterAudioMixer;
    std::vector<std::shared_ptr<Engine::Audio::AudioMixerGroup>> _audioMixerGroups;
    // Set in the scene: stands in for a voice clip missing in the current language.
    std::shared_ptr<Engine::AudioClip> defaultClip;
    std::vector<std::string> _onlyList;

    std::shared_ptr<AudioPlay> PlayMusic(const std::string& key, LoadType loadType = LoadType::Global);
    std::shared_ptr<AudioPlay> PlayMusic(const std::shared_ptr<Engine::AudioClip>& audioClip);
    std::shared_ptr<AudioPlay> PlaySound(const std::string& key, int loop = 1, float volume = -1.0f,
                                         float pitch = -1.0f, float spatialBlend = 0.0f,
                                         float panStereo = 0.0f, LoadType loadType = LoadType::Follow);
    std::shared_ptr<AudioPlay> PlaySound(const std::shared_ptr<Engine::AudioClip>& audioClip, int loop = 1,
                                         float volume = -1.0f, float pitch = -1.0f, float spatialBlend = 0.0f,
                                         float panStereo = 0.0f);
    std::shared_ptr<AudioPlay> PlayVoice(const std::string& key, int loop = 1, float volume = -1.0f,
                                         float pitch = -1.0f, float spatialBlend = 0.0f,
                                         float panStereo = 0.0f, LoadType loadType = LoadType::Follow);
    std::shared_ptr<AudioPlay> PlayVoice(const std::shared_ptr<Engine::AudioClip>& audioClip, int loop = 1,
                                         float volume = -1.0f, float pitch = -1.0f, float spatialBlend = 0.0f,
                                         float panStereo = 0.0f);
    // Plays the key once unless it is playing already (then none).
    std::shared_ptr<AudioPlay> PlaySoundOnly(const std::string& key, float volume = -1.0f,
                                             float pitch = -1.0f, float spatialBlend = 0.0f,
                                             float panStereo = 0.0f, LoadType loadType = LoadType::Follow);

    void StopMusic();
    void PauseMusic();
    void ResumeMusic();
    void StopAllSounds();
    void StopAllVoices();
    void PauseAllSounds();
    void PauseAllVoices();
    void ResumeAllSounds();
    void ResumeAllVoices();
    void StopAllAudios(bool containMusic = false);
    void PauseAllAudios(bool containMusic = false);
    void ResumeAllAudios(bool containMusic = false);

    // The music's setters also set the channel field and the player preference.
    void SetMusicVolume(float volume);
    void SetMusicPitch(float pitch);
    // These change the players now in the list only.
    void SetSoundVolume(float volume);
    void SetSoundPitch(float pitch);
    void SetVoiceVolume(float volume);
    void SetVoicePitch(float pitch);
    void SetAudioMixerValue(const std::string& key, float value);

    std::shared_ptr<Engine::AudioClip> GetAudioClip(const std::string& key, bool isI18n = false,
                                                    const std::optional<std::string>& lang = std::nullopt,
                                                    bool isCache = false,
                                                    LoadType loadType = LoadType::Follow);
    float GetAudioDuration(const std::string& key, bool isI18n = false,
                           const std::optional<std::string>& lang = std::nullopt);
    std::shared_ptr<AudioPlay> GetMusic() const { return _audioMusic; }
    // The channel's mixer group; none for None, without a mixer or without that group.
    std::shared_ptr<Engine::Audio::AudioMixerGroup> GetAudioMixerGroup(AudioType audioType) const;

    void Awake() override;
    void Start() override;

private:
    friend class AudioPlay;

    std::shared_ptr<AudioPlay> Take(const std::string& prefix,
                                    const std::shared_ptr<Engine::AudioClip>& clip);
    // The clip forms of PlaySound and PlayVoice: a clip that is missing is warned about.
    std::shared_ptr<AudioPlay> PlayOn(AudioType channel, const std::shared_ptr<Engine::AudioClip>& audioClip,
                                      int loop, float volume, float pitch, float spatialBlend,
                                      float panStereo);
    static void StopAll(AudioPlayList& list);
    static void ForEach(const AudioPlayList& list, void (AudioPlay::*action)());
};

ORBINA_TYPE(AudioManager, "Orbina.Modules.Audio.AudioManager", "orbina_modules_audio") {
    t.Property<&AudioManager::GetInstance, &AudioManager::SetInstance>("Instance");
    ORBINA_FIELD(MusicVolume);
    ORBINA_FIELD(SoundVolume);
    ORBINA_FIELD(VoiceVolume);
    ORBINA_FIELD(MusicPitch);
    ORBINA_FIELD(SoundPitch);
    ORBINA_FIELD(VoicePitch);
    ORBINA_FIELD(_masterAudioMixer);
    ORBINA_FIELD(defaultClip);
    using Self = AudioManager;
    using Clip = std::shared_ptr<Engine::AudioClip>;
    using Player = std::shared_ptr<AudioPlay>;
    t.Method<static_cast<Player (Self::*)(const std::string&, Addressable::LoadType)>(&Self::PlayMusic)>(
         "PlayMusic")
        .Defaults({2});
    t.Method<static_cast<Player (Self::*)(const Clip&)>(&Self::PlayMusic)>("PlayMusic");
    t.Method<static_cast<Player (Self::*)(const std::string&, int, float, float, float, float,
                                          Addressable::LoadType)>(&Self::PlaySound)>("PlaySound")
        .Defaults({1, -1.0f, -1.0f, 0.0f, 0.0f, 0});
    t.Method<static_cast<Player (Self::*)(const Clip&, int, float, float, float, float)>(&Self::PlaySound)>(
         "PlaySound")
        .Defaults({1, -1.0f, -1.0f, 0.0f, 0.0f});
    t.Method<static_cast<Player (Self::*)(const std::string&, int, float, float, float, float,
                                          Addressable::LoadType)>(&Self::PlayVoice)>("PlayVoice")
        .Defaults({1, -1.0f, -1.0f, 0.0f, 0.0f, 0});
    t.Method<static_cast<Player (Self::*)(const Clip&, int, float, float, float, float)>(&Self::PlayVoice)>(
         "PlayVoice")
        .Defaults({1, -1.0f, -1.0f, 0.0f, 0.0f});
    ORBINA_METHOD(PlaySoundOnly).Defaults({-1.0f, -1.0f, 0.0f, 0.0f, 0});
    ORBINA_METHOD(StopMusic);
    ORBINA_METHOD(PauseMusic);
    ORBINA_METHOD(ResumeMusic);
    ORBINA_METHOD(StopAllSounds);
    ORBINA_METHOD(StopAllVoices);
    ORBINA_METHOD(PauseAllSounds);
    ORBINA_METHOD(PauseAllVoices);
    ORBINA_METHOD(ResumeAllSounds);
    ORBINA_METHOD(ResumeAllVoices);
    ORBINA_METHOD(StopAllAudios).Defaults({false});
    ORBINA_METHOD(PauseAllAudios).Defaults({false});
    ORBINA_METHOD(ResumeAllAudios).Defaults({false});
    ORBINA_METHOD(SetMusicVolume);
    ORBINA_METHOD(SetMusicPitch);
    ORBINA_METHOD(SetSoundVolume);
    ORBINA_METHOD(SetSoundPitch);
    ORBINA_METHOD(SetVoiceVolume);
    ORBINA_METHOD(SetVoicePitch);
    ORBINA_METHOD(SetAudioMixerValue);
    ORBINA_METHOD(GetAudioClip).Defaults({false, nullptr, false, 0});
    ORBINA_METHOD(GetAudioDuration).Defaults({false, nullptr});
    ORBINA_METHOD(GetMusic);
    ORBINA_METHOD(GetAudioMixerGroup);
}

} // namespace Orbina::Modules::Audio
