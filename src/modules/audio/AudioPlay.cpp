/*
 * Plays clips on pooled players and moves the players between pool and use. Take hands out an idle
 * player, Play starts its source, Update samples the playback time to count passes and fire the
 * time callback, and Stop silences it, runs its callbacks and gives it back through Recycle, which
 * resets it with Initial. Callbacks may call into the player or the manager again, so the order of
 * steps in Stop and Update matters.
 */
#include "modules/audio/AudioPlay.h"

#include <algorithm>
#include <cmath>

#include "foundation/logging/LogManager.h"
#include "modules/audio/AudioManager.h"
#include "platform/engine/GameObject.h"
#include "platform/tween/AudioShortcuts.h"
#include "platform/tween/Tweening.h"

namespace Orbina::Modules::Audio {

namespace {

// A wrap counts as a pass only when the time before it lay this close to the clip's end.
constexpr float kPassWindow = 0.05f;

const std::shared_ptr<Log::ILog>& Logger() {
    static const std::shared_ptr<Log::ILog> log = Log::LogManager::GetLogger<AudioPlay>();
    return log;
}

// Runs a callback that was taken out of its slot first, so that running it cannot run it again.
void RunTaken(AudioPlay::Callback& slot) {
    AudioPlay::Callback callback = std::move(slot);
    // A moved-from std::function has unspecified content, so the slot is emptied by hand. This
    // happens before the call, which leaves the callback free to store a new one.
    slot = nullptr;
    if (callback) {
        callback();
    }
}

} // namespace

void AudioPlay::Play(const std::shared_ptr<Engine::AudioClip>& clip, int loop, float volume, float pitch,
                     float spatialBlend, float panStereo) {
    if (!audioSource) {
        return;
    }
    // Asking again for the clip already playing changes nothing, not even its volume or loop
    // count.
    if (audioSource->isPlaying() && audioSource->clip() == clip) {
        return;
    }
    audioSource->Setclip(clip);
    audioSource->Setvolume(volume);
    audioSource->Setloop(loop != 1);
    audioSource->Setpitch(pitch);
    audioSource->Settime(0.0f);
    audioSource->SetspatialBlend(spatialBlend);
    audioSource->SetpanStereo(panStereo);
    auto manager = AudioManager::GetInstance();
    audioSource->SetoutputAudioMixerGroup(manager ? manager->GetAudioMixerGroup(audioType) : nullptr);
    audioSource->Play();
    audioClip = clip;
    audioState = AudioState::IsPlaying;
    clipLength = clip ? clip->Length() : 0.0f;
    loopTimes = loop;
    isStartUpdate = loop > 0;
}

void AudioPlay::Stop(bool isRemoveGroup) {
    isStartUpdate = false;
    auto object = GameObject().Lock();
    // Recycle leaves the object inactive, so a second Stop ends here and cannot put the player in
    // the pool twice. A Stop made from one of the callbacks below ends here too, as the state is
    // set before they run.
    if (!audioSource || !object || !object->ActiveSelf() || audioState == AudioState::Stop) {
        return;
    }
    // Keeps this player alive while it leaves the lists that hold it.
    auto self = std::static_pointer_cast<AudioPlay>(shared_from_this());
    audioSource->Stop();
    audioSource->SetoutputAudioMixerGroup(nullptr);
    audioSource->Setclip(nullptr);
    audioClip = nullptr;
    audioState = AudioState::Stop;
    // A stopped player goes back to the pool and may play a sound next: it is no longer the music.
    if (auto manager = AudioManager::GetInstance(); manager && manager->_audioMusic == self) {
        manager->_audioMusic = nullptr;
    }
    if (auto group = _group.lock(); isRemoveGroup && group) {
        std::erase(*group, self);
        _group.reset();
    }
    // A fade left running would go on changing the source's volume under the next sound.
    Tween::AudioShortcuts::DOKill(*audioSource);
    _volumeFadeTweener = nullptr;
    // Both callbacks must run before Recycle, whose Initial empties their slots. The player is not
    // yet in the pool at this point, so a sound started from a callback takes a different one.
    if (_isStopCallback) {
        RunTaken(_finishCallback);
    }
    RunTaken(_onlyCallback);
    if (auto pool = audioPlayManager.lock()) {
        pool->Recycle(self);
    }
    KillTempoWaits();
}

void AudioPlay::StopLater() {
    if (audioClip) {
        // With loopTimes at 5, playTimes becomes 4; the next wrap makes it 5 and Update ends the
        // player.
        playTimes = loopTimes - 1;
    }
}

void AudioPlay::Pause() {
    if (audioSource && audioSource->isPlaying()) {
        audioState = AudioState::Pause;
        audioSource->Pause();
        isStartUpdate = false;
    }
}

void AudioPlay::Resume() {
    if (audioState == AudioState::Pause && audioSource) {
        audioState = AudioState::IsPlaying;
        audioSource->UnPause();
        // Endless players stay uncounted after a pause.
        isStartUpdate = loopTimes > 0;
    }
}

void AudioPlay::SetLoop(int loop) {
    if (audioSource) {
        audioSource->Setloop(loop != 1);
    }
    if (loop <= 0) {
        isStartUpdate = false;
        return;
    }
    // Passes already counted still count: after 2 of them, SetLoop(3) leaves one more, while
    // SetLoop(2) ends the player on the next Update.
    loopTimes = loop;
    isStartUpdate = true;
}

void AudioPlay::SetVolume(float volume) {
    if (audioSource) {
        audioSource->Setvolume(volume);
    }
}

void AudioPlay::SetPitch(float pitch) {
    if (audioSource) {
        audioSource->Setpitch(pitch);
    }
}

void AudioPlay::SetTime(float time) {
    if (audioSource) {
        audioSource->Settime(time);
    }
}

// The finish callback runs at the end of the last pass in either case; isStopCallback decides
// whether an earlier Stop runs it too.
void AudioPlay::SetFinishCallback(Callback callback, bool isStopCallback) {
    _finishCallback = std::move(callback);
    _isStopCallback = isStopCallback;
}

void AudioPlay::SetOnlyCallback(Callback callback) {
    _onlyCallback = std::move(callback);
}

void AudioPlay::SetTimeCallback(float time, Callback callback, bool isOnce) {
    callbackTime = time;
    _timeCallback = std::move(callback);
    onceCallback = isOnce;
}

void AudioPlay::SetTempoCallback(float speed, float tempo, Callback callback) {
    // The negated form also refuses NaN, which fails every comparison.
    if (!(speed > 0.0f) || !(tempo > 0.0f)) {
        Logger()->Warn("A tempo callback needs a speed and a tempo above 0.");
        return;
    }
    const double period = 60.0 / speed * tempo;
    const double t = audioSource ? audioSource->time() : 0.0;
    // At speed 120 and tempo 2 the period is 60 / 120 * 2 = 1 s. At 3.3 s the next boundary is 4
    // s, a wait of 0.7 s; in a clip of 3.6 s the end comes first, a wait of 0.3 s. Exactly on a
    // boundary the wait is 0.
    const double next = std::min(period * std::ceil(t / period), static_cast<double>(clipLength));
    const auto wait = static_cast<float>(std::max(next - t, 0.0));
    // The tween serves as a timer; nothing else reads the value it drives. Its lambdas hold a
    // plain this, so it must not outlive the player, and OnDestroy kills it for that reason.
    auto tween = Tween::Tweening::To([this] { return tempoCounter_; }, [this](float v) { tempoCounter_ = v; },
                                     1.0f, wait);
    tween->OnComplete([callback = std::move(callback)] {
        if (callback) {
            callback();
        }
    });
    std::erase_if(tempoWaits_, [](const std::weak_ptr<Tween::Tween>& w) {
        auto t = w.lock();
        return !t || !t->IsActive();
    });
    tempoWaits_.push_back(tween);
    _tempoTweener = tween;
}

std::shared_ptr<Tween::Tween> AudioPlay::VolumeFadeTo(float time, float volume) {
    if (!audioSource) {
        return nullptr;
    }
    Tween::AudioShortcuts::DOKill(*audioSource);
    _volumeFadeTweener = Tween::AudioShortcuts::DOFade(audioSource, volume, time);
    return _volumeFadeTweener;
}

void AudioPlay::StopVolumeFade() {
    if (_volumeFadeTweener) {
        _volumeFadeTweener->Kill();
        _volumeFadeTweener = nullptr;
    }
}

void AudioPlay::Initial(const std::shared_ptr<AudioPlayManager>& manager) {
    audioPlayManager = manager;
    if (!audioSource) {
        auto object = GameObject().Lock();
        if (object) {
            audioSource = object->GetComponent<Engine::AudioSource>().Lock();
            if (!audioSource) {
                audioSource = object->AddComponent<Engine::AudioSource>().Lock();
            }
        }
    }
    audioClip = nullptr;
    audioState = AudioState::Idle;
    audioType = AudioType::None;
    if (audioSource) {
        audioSource->Setclip(nullptr);
    }
    callbackTime.reset();
    // Play leaves lastTime and playTimes alone, so zeroing them here is what gives the next clip a
    // fresh count.
    lastTime = 0.0f;
    playTimes = 0;
    loopTimes = 1;
    isStartUpdate = false;
    _timeCallback = nullptr;
    _finishCallback = nullptr;
    _onlyCallback = nullptr;
}

void AudioPlay::SetTag(const std::string& name) {
    if (auto object = GameObject().Lock()) {
        // Idle objects are inactive and Stop ignores an inactive one, so a player has to be
        // activated here before use.
        object->SetActive(true);
        object->SetName(name);
    }
}

void AudioPlay::SetGroup(const std::shared_ptr<AudioPlayList>& group) {
    if (!group) {
        return;
    }
    group->push_back(std::static_pointer_cast<AudioPlay>(shared_from_this()));
    _group = group;
}

void AudioPlay::Update() {
    if (!isStartUpdate) {
        return;
    }
    if (!audioSource || !audioSource->clip()) {
        Stop();
        return;
    }
    const float t = audioSource->time();
    // In a 2 s clip, going from 1.97 to 0.01 counts, as 0.03 is under the window. A jump back from
    // 1.0 to 0.2 made with SetTime does not.
    if (t < lastTime && clipLength - lastTime < kPassWindow) {
        ++playTimes;
    }
    if (playTimes >= loopTimes) {
        isStartUpdate = false;
        // The only-callback goes first: it frees the key, so the finish callback can start the
        // same key again with PlaySoundOnly. Both slots are then empty, and Stop does not run them
        // a second time.
        RunTaken(_onlyCallback);
        RunTaken(_finishCallback);
        Stop();
        return;
    }
    if (callbackTime && lastTime != t && lastTime <= *callbackTime && t >= *callbackTime) {
        // A copy is called because the callback may replace or clear _timeCallback while it runs,
        // for instance by stopping the player.
        Callback callback = _timeCallback;
        if (onceCallback) {
            _timeCallback = nullptr;
            callbackTime.reset();
        }
        if (callback) {
            callback();
        }
    }
    lastTime = t;
}

void AudioPlay::OnDestroy() {
    KillTempoWaits();
    if (audioSource) {
        Engine::Object::Destroy(audioSource);
        audioSource = nullptr;
    }
}

void AudioPlay::KillTempoWaits() {
    // Every pending wait goes, not only the remembered one, so that none fires once the player
    // plays something else.
    auto waits = std::move(tempoWaits_);
    tempoWaits_.clear();
    for (const auto& w : waits) {
        if (auto t = w.lock(); t && t->IsActive()) {
            t->Kill();
        }
    }
    _tempoTweener = nullptr;
}

std::shared_ptr<AudioPlayManager> AudioPlayManager::Create(Engine::Ref<Engine::Transform> parent, int count) {
    // The constructor is private, which rules out make_shared. A shared_ptr must own the pool
    // before AddIdle runs, since that calls shared_from_this.
    std::shared_ptr<AudioPlayManager> pool(new AudioPlayManager());
    pool->parent = std::move(parent);
    for (int i = 0; i < count; ++i) {
        pool->AddIdle();
    }
    return pool;
}

void AudioPlayManager::AddIdle() {
    auto object = Engine::GameObject::Create(kSleepName).Lock();
    object->SetActive(false);
    if (auto p = parent.Lock()) {
        object->Transform()->SetParent(p, false);
    }
    auto player = object->AddComponent<AudioPlay>().Lock();
    player->Initial(shared_from_this());
    _sleepPool.push_back(player);
}

std::shared_ptr<AudioPlay> AudioPlayManager::Take(const std::string& name) {
    if (_sleepPool.empty()) {
        AddIdle();
    }
    // The player idle longest goes out first, as Recycle adds at the back.
    auto player = _sleepPool.front();
    _sleepPool.erase(_sleepPool.begin());
    player->SetTag(name);
    return player;
}

void AudioPlayManager::Recycle(const std::shared_ptr<AudioPlay>& player) {
    auto object = player->GameObject().Lock();
    if (object) {
        object->SetName(kSleepName);
        object->Transform()->SetAsLastSibling();
        object->SetActive(false);
    }
    player->Initial(shared_from_this());
    _sleepPool.push_back(player);
}

} // namespace Orbina::Modules::Audio
