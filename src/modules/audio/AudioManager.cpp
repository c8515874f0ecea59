/*
 * Turns play requests into pooled players on three channels. A request by key loads its clip and
 * goes on to the overload that takes a clip; that takes a player, sets its channel, starts it and
 * records it, music in the single _audioMusic slot, sounds and voices in their lists. The bulk
 * calls work on these records, and a player that ends by itself leaves them through its own Stop.
 * Awake builds the clip loader and the pool, so it has to run before anything is loaded or played.
 */
#include "modules/audio/AudioManager.h"

#include <algorithm>
#include <array>

#include "foundation/logging/LogManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/PlayerPrefs.h"

namespace Orbina::Modules::Audio {

namespace {

const std::shared_ptr<Log::ILog>& Logger() {
    static const std::shared_ptr<Log::ILog> log = Log::LogManager::GetLogger<AudioManager>();
    return log;
}

void WarnMissing(const std::string& key) {
    Logger()->Warn("播放音频资源失败, 找不到key值:" + key);
}

} // namespace

void AudioManager::Awake() {
    Instance = std::static_pointer_cast<AudioManager>(shared_from_this());
    const std::array<std::pair<const char*, float*>, 3> volumes = {
        {{"MusicVolume", &MusicVolume}, {"SoundVolume", &SoundVolume}, {"VoiceVolume", &VoiceVolume}}};
    // With nothing stored, the first read gives 0.0, which passes, and the second gives 1.0. A
    // stored 0.3 is used, a stored 0 is kept, so a muted channel stays muted, and a stored -0.5 is
    // replaced by 1.0.
    for (const auto& [key, field] : volumes) {
        *field = Engine::PlayerPrefs::GetFloat(key, 0.0f) >= 0.0f ? Engine::PlayerPrefs::GetFloat(key, 1.0f)
                                                                  : 1.0f;
    }
    const std::array<std::pair<const char*, float*>, 3> pitches = {
        {{"MusicPitch", &MusicPitch}, {"SoundPitch", &SoundPitch}, {"VoicePitch", &VoicePitch}}};
    // Pitches get no range check: a stored value is taken as it is, and without one the field
    // keeps what it held before Awake.
    for (const auto& [key, field] : pitches) {
        if (Engine::PlayerPrefs::HasKey(key)) {
            *field = Engine::PlayerPrefs::GetFloat(key);
        }
    }
    // Without a mixer the list stays empty, and GetAudioMixerGroup then answers null for every
    // channel.
    _audioMixerGroups = _masterAudioMixer ? _masterAudioMixer->FindMatchingGroups("Master")
                                          : std::vector<std::shared_ptr<Engine::Audio::AudioMixerGroup>>{};
    _audioPlayManager = AudioPlayManager::Create(Transform(), 10);
    _audioClipManager = std::make_shared<AudioClipManager>();
}

// Needs the clip loader made in Awake.
void AudioManager::Start() {
    _audioClipManager->SetDefaultClip(defaultClip);
}

// The clip must not be null, as its name is read at once; both callers check first. A clip named
// "Theme" taken with "2D_Music_" names the player "2D_Music_Theme".
std::shared_ptr<AudioPlay> AudioManager::Take(const std::string& prefix,
                                              const std::shared_ptr<Engine::AudioClip>& clip) {
    return _audioPlayManager->Take(prefix + clip->Name());
}

std::shared_ptr<AudioPlay> AudioManager::PlayMusic(const std::string& key, LoadType loadType) {
    auto clip = _audioClipManager->LoadClip(key, loadType);
    if (!clip) {
        WarnMissing(key);
        return nullptr;
    }
    return PlayMusic(clip);
}

std::shared_ptr<AudioPlay> AudioManager::PlayMusic(const std::shared_ptr<Engine::AudioClip>& audioClip) {
    if (!audioClip) {
        Engine::Debug::LogWarning("[AudioManager/PlayMusic()] audioClip==null !");
        return nullptr;
    }
    // Stopping first puts the old player back in the pool, so it can be handed out again when no
    // other is idle. The new player is stored only afterwards, because stopping clears
    // _audioMusic.
    StopMusic();
    auto player = Take("2D_Music_", audioClip);
    _audioMusic = player;
    // Has to come before Play, which picks the mixer group from audioType.
    player->audioType = AudioType::Music;
    // A loop count of -1 makes the source loop with no passes counted, so the music runs until it
    // is stopped.
    player->Play(audioClip, -1, MusicVolume, MusicPitch, 0.0f, 0.0f);
    return player;
}

std::shared_ptr<AudioPlay> AudioManager::PlaySound(const std::string& key, int loop, float volume,
                                                   float pitch, float spatialBlend, float panStereo,
                                                   LoadType loadType) {
    auto clip = _audioClipManager->LoadClip(key, loadType);
    if (!clip) {
        WarnMissing(key);
        return nullptr;
    }
    return PlaySound(clip, loop, volume, pitch, spatialBlend, panStereo);
}

std::shared_ptr<AudioPlay> AudioManager::PlaySound(const std::shared_ptr<Engine::AudioClip>& audioClip,
                                                   int loop, float volume, float pitch, float spatialBlend,
                                                   float panStereo) {
    return PlayOn(AudioType::Sound, audioClip, loop, volume, pitch, spatialBlend, panStereo);
}

std::shared_ptr<AudioPlay> AudioManager::PlayVoice(const std::string& key, int loop, float volume,
                                                   float pitch, float spatialBlend, float panStereo,
                                                   LoadType loadType) {
    // No language is passed, so the current one applies. A missing voice comes back as the default
    // clip, so the branch below is for the case that no default clip is set either.
    auto clip = _audioClipManager->LoadI18nClip(key, std::nullopt, loadType);
    if (!clip) {
        WarnMissing(key);
        return nullptr;
    }
    return PlayVoice(clip, loop, volume, pitch, spatialBlend, panStereo);
}

std::shared_ptr<AudioPlay> AudioManager::PlayVoice(const std::shared_ptr<Engine::AudioClip>& audioClip,
                                                   int loop, float volume, float pitch, float spatialBlend,
                                                   float panStereo) {
    return PlayOn(AudioType::Voice, audioClip, loop, volume, pitch, spatialBlend, panStereo);
}

std::shared_ptr<AudioPlay> AudioManager::PlayOn(AudioType channel,
                                                const std::shared_ptr<Engine::AudioClip>& audioClip, int loop,
                                                float volume, float pitch, float spatialBlend,
                                                float panStereo) {
    const bool sound = channel == AudioType::Sound;
    if (!audioClip) {
        Engine::Debug::LogWarning(sound ? "[AudioManager/PlaySound()] audioClip==null !"
                                        : "[AudioManager/PlayVoice()] audioClip==null !");
        return nullptr;
    }
    auto player = Take(sound ? "2D_Sound_" : "2D_Voice_", audioClip);
    player->audioType = channel;
    const float channelVolume = sound ? SoundVolume : VoiceVolume;
    const float channelPitch = sound ? SoundPitch : VoicePitch;
    // A negative volume or pitch, such as the default -1, stands for the channel's value, while 0
    // is taken literally. With SoundVolume at 0.6, a sound asked for at -1 plays at 0.6 and one at
    // 0.2 plays at 0.2.
    player->Play(audioClip, loop, volume < 0.0f ? channelVolume : volume, pitch < 0.0f ? channelPitch : pitch,
                 spatialBlend, panStereo);
    player->SetGroup(sound ? _audioSounds : _audioVoices);
    return player;
}

std::shared_ptr<AudioPlay> AudioManager::PlaySoundOnly(const std::string& key, float volume, float pitch,
                                                       float spatialBlend, float panStereo,
                                                       LoadType loadType) {
    // A key stays in the list from the start of its sound until its player's only-callback runs; a
    // request in between gets null before any clip is loaded.
    if (std::find(_onlyList.begin(), _onlyList.end(), key) != _onlyList.end()) {
        return nullptr;
    }
    auto clip = _audioClipManager->LoadClip(key, loadType);
    if (!clip) {
        WarnMissing(key);
        return nullptr;
    }
    _onlyList.push_back(key);
    auto player = PlaySound(clip, 1, volume, pitch, spatialBlend, panStereo);
    // The manager holds the players and a player holds this callback, so a strong pointer here
    // would close an ownership cycle. The key is captured by value because the callback outlives
    // this call.
    std::weak_ptr<AudioManager> self = std::static_pointer_cast<AudioManager>(shared_from_this());
    player->SetOnlyCallback([self, key] {
        if (auto manager = self.lock()) {
            std::erase(manager->_onlyList, key);
        }
    });
    return player;
}

void AudioManager::StopMusic() {
    // The local copy keeps the player alive while its Stop clears _audioMusic. Stop returns early
    // for a player that is inactive or already stopped, so the slot is cleared here as well.
    if (auto music = _audioMusic) {
        music->Stop();
    }
    _audioMusic = nullptr;
}

void AudioManager::PauseMusic() {
    if (_audioMusic) {
        _audioMusic->Pause();
    }
}

void AudioManager::ResumeMusic() {
    if (_audioMusic) {
        _audioMusic->Resume();
    }
}

void AudioManager::StopAll(AudioPlayList& list) {
    // Stop runs callbacks that may change the list, so the loop walks a copy. Passing false spares
    // each player the search for its own entry, as the list is cleared whole at the end.
    const AudioPlayList players = list;
    for (const auto& player : players) {
        player->Stop(false);
    }
    list.clear();
}

void AudioManager::ForEach(const AudioPlayList& list, void (AudioPlay::*action)()) {
    const AudioPlayList players = list;
    for (const auto& player : players) {
        (player.get()->*action)();
    }
}

void AudioManager::StopAllSounds() {
    StopAll(*_audioSounds);
}

void AudioManager::StopAllVoices() {
    StopAll(*_audioVoices);
}

void AudioManager::PauseAllSounds() {
    ForEach(*_audioSounds, &AudioPlay::Pause);
}

void AudioManager::PauseAllVoices() {
    ForEach(*_audioVoices, &AudioPlay::Pause);
}

void AudioManager::ResumeAllSounds() {
    ForEach(*_audioSounds, &AudioPlay::Resume);
}

void AudioManager::ResumeAllVoices() {
    ForEach(*_audioVoices, &AudioPlay::Resume);
}

void AudioManager::StopAllAudios(bool containMusic) {
    StopAllSounds();
    StopAllVoices();
    if (containMusic) {
        StopMusic();
    }
}

void AudioManager::PauseAllAudios(bool containMusic) {
    PauseAllSounds();
    PauseAllVoices();
    if (containMusic) {
        PauseMusic();
    }
}

void AudioManager::ResumeAllAudios(bool containMusic) {
    ResumeAllSounds();
    ResumeAllVoices();
    if (containMusic) {
        ResumeMusic();
    }
}

// Three places are written: the live player for what is heard now, the field for the next
// PlayMusic, and the preference that Awake reads on the next start.
void AudioManager::SetMusicVolume(float volume) {
    if (_audioMusic) {
        _audioMusic->SetVolume(volume);
    }
    MusicVolume = volume;
    Engine::PlayerPrefs::SetFloat("MusicVolume", volume);
}

void AudioManager::SetMusicPitch(float pitch) {
    if (_audioMusic) {
        _audioMusic->SetPitch(pitch);
    }
    MusicPitch = pitch;
    Engine::PlayerPrefs::SetFloat("MusicPitch", pitch);
}

// SetVolume does not touch the list, so it is walked directly, without the copy that StopAll
// needs.
void AudioManager::SetSoundVolume(float volume) {
    for (const auto& player : *_audioSounds) {
        player->SetVolume(volume);
    }
}

void AudioManager::SetSoundPitch(float pitch) {
    for (const auto& player : *_audioSounds) {
        player->SetPitch(pitch);
    }
}

void AudioManager::SetVoiceVolume(float volume) {
    for (const auto& player : *_audioVoices) {
        player->SetVolume(volume);
    }
}

void AudioManager::SetVoicePitch(float pitch) {
    for (const auto& player : *_audioVoices) {
        player->SetPitch(pitch);
    }
}

void AudioManager::SetAudioMixerValue(const std::string& key, float value) {
    if (_masterAudioMixer) {
        _masterAudioMixer->SetFloat(key, value);
    }
}

// The language matters only with isI18n; a plain clip is found by its key and load type alone.
std::shared_ptr<Engine::AudioClip> AudioManager::GetAudioClip(const std::string& key, bool isI18n,
                                                              const std::optional<std::string>& lang,
                                                              bool isCache, LoadType loadType) {
    (void)isCache;
    return isI18n ? _audioClipManager->LoadI18nClip(key, lang, loadType)
                  : _audioClipManager->LoadClip(key, loadType);
}

float AudioManager::GetAudioDuration(const std::string& key, bool isI18n,
                                     const std::optional<std::string>& lang) {
    return _audioClipManager->GetDuration(key, isI18n, lang);
}

// The channel's number plus 1 is its index, because the first entry is the master group. A channel
// numbered 1 gets index 2 and so needs a list of at least 3 groups; with fewer the answer is null.
// The lower bound keeps the master group from being returned.
std::shared_ptr<Engine::Audio::AudioMixerGroup> AudioManager::GetAudioMixerGroup(AudioType audioType) const {
    const auto index = static_cast<int>(audioType) + 1;
    if (audioType == AudioType::None || index < 1 || index >= static_cast<int>(_audioMixerGroups.size())) {
        return nullptr;
    }
    return _audioMixerGroups[static_cast<std::size_t>(index)];
}

} // namespace Orbina::Modules::Audio
