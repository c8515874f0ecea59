// The audio manager and its players on the engine's audio clock, stepped frame by frame.

#include "modules/audio/AudioManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Transform.h"

namespace AudioTests {
namespace {

TEST_F(AudioModuleTest, ElevenSoundsGrowThePoolToElevenPlayersThatAllStayInIt) {
    auto& manager = Manager();
    // The manager starts with ten idle players, each on its own child object.
    EXPECT_EQ(manager._audioPlayManager->_sleepPool.size(), 10u);
    EXPECT_EQ(Children(), 10);
    auto clip = Clip("beep", 1.0f);
    // The first ten sounds empty the pool and the eleventh makes a new player, so playing is not
    // refused when the pool runs out.
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(manager.PlaySound(clip));
    EXPECT_EQ(Children(), 11);
    EXPECT_TRUE(manager._audioPlayManager->_sleepPool.empty());
    EXPECT_EQ(manager._audioSounds->size(), 11u);
    EXPECT_EQ(manager._audioSounds->front()->GameObject().Lock()->Name(), "2D_Sound_beep");
    manager.StopAllSounds();
    EXPECT_TRUE(manager._audioSounds->empty());
    // The extra player goes into the pool with the others instead of being destroyed, so the pool
    // keeps the largest size it has needed.
    ASSERT_EQ(manager._audioPlayManager->_sleepPool.size(), 11u);
    EXPECT_EQ(Children(), 11);
    // A returned player has to lose its name, state and channel and be switched off, or the next
    // sound to use it would start with what the last one left.
    for (const auto& player : manager._audioPlayManager->_sleepPool) {
        auto object = player->GameObject().Lock();
        EXPECT_EQ(object->Name(), "SleepObject");
        EXPECT_FALSE(object->ActiveSelf());
        EXPECT_EQ(player->audioState, AudioState::Idle);
        EXPECT_EQ(player->audioType, AudioType::None);
    }
}

// What is expected at one frame rate. Frames count from 1, and the clips start before the first
// one.
struct FrameCase {
    float fps;
    int loopFinishFrame; // a 0.51 s clip played three times
    int onceFinishFrame; // a 2.005 s clip played once
    int timeFrame;       // its time callback at 1.51 s
};

TEST_F(AudioModuleTest, FinishAndTimeCallbacksFireAtTheirFramesAt15And60FramesPerSecond) {
    // At 15 frames per second the third wrap of the looping clip comes 0.063 s after the last
    // sampled time, more than the 0.05 s window: that pass is not counted and a fourth one ends it.
    const std::vector<FrameCase> cases = {{60.0f, 93, 122, 92}, {15.0f, 32, 32, 24}};
    auto& manager = Manager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        const float delta = 1.0f / c.fps;
        int frame = 0;
        int loopFinished = 0, onceFinished = 0, timed = 0;
        int loopFrame = 0, onceFrame = 0, timeFrame = 0;
        auto looping = manager.PlaySound(Clip("loop", 0.51f), 3);
        // The callbacks hold references to variables of this loop pass, so both clips must end
        // before the pass does. 200 frames are 3.3 s even at 60 per second, longer than either
        // clip takes.
        looping->SetFinishCallback([&] { ++loopFinished, loopFrame = frame; });
        auto once = manager.PlaySound(Clip("once", 2.005f));
        once->SetFinishCallback([&] { ++onceFinished, onceFrame = frame; });
        once->SetTimeCallback(
            1.51f, [&] { ++timed, timeFrame = frame; }, true);
        // The loop counts in the outer variable so that the callbacks can read the frame they run
        // in.
        for (frame = 1; frame <= 200; ++frame)
            Step(delta);
        EXPECT_EQ(loopFinished, 1);
        EXPECT_EQ(loopFrame, c.loopFinishFrame);
        EXPECT_EQ(onceFinished, 1);
        EXPECT_EQ(onceFrame, c.onceFinishFrame);
        EXPECT_EQ(timed, 1);
        EXPECT_EQ(timeFrame, c.timeFrame);
        EXPECT_TRUE(manager._audioSounds->empty());
        // The pointer is still usable after the sound has ended, because the player went back to
        // the pool.
        EXPECT_EQ(looping->GameObject().Lock()->Name(), "SleepObject");
        EXPECT_EQ(looping->audioState, AudioState::Idle);
    }
}

TEST_F(AudioModuleTest, ARepeatingTimeCallbackFiresInEveryPassAndNeverOnMusic) {
    auto& manager = Manager();
    int sound = 0, music = 0;
    auto player = manager.PlaySound(Clip("loop", 1.0f), 3);
    player->SetTimeCallback(0.51f, [&] { ++sound; });
    manager.PlayMusic(Clip("theme", 1.0f))->SetTimeCallback(0.51f, [&] { ++music; });
    // 150 steps of 0.02 s cover the three passes of 1 s. The callback is due at 0.51, 1.51 and
    // 2.51 s, so the mark has to be set again whenever the clip wraps.
    StepFrames(150, 0.02f);
    EXPECT_EQ(sound, 3);
    EXPECT_EQ(music, 0);
    EXPECT_TRUE(manager.GetMusic()->audioSource->isPlaying()) << "music plays on";
}

TEST_F(AudioModuleTest, TempoWaitsEndAtTheNextBeatAndAStopKillsEveryPendingOne) {
    auto& manager = Manager();
    int fired = 0;
    auto player = manager.PlaySound(Clip("song", 10.0f));
    player->SetTime(1.25f);
    // 120 beats a minute, two beats: a period of 1 s, so 0.75 s to the boundary at 2 s.
    player->SetTempoCallback(120.0f, 2.0f, [&] { ++fired; });
    // Two steps make 0.5 s of the 0.75 s wait, so nothing may have fired yet. The third reaches
    // the beat.
    StepFrames(2, 0.25f);
    EXPECT_EQ(fired, 0);
    Step(0.25f);
    EXPECT_EQ(fired, 1);

    // A wait at time 0 fires on the next tween update; a replaced wait still fires.
    player->SetTime(0.0f);
    player->SetTempoCallback(60.0f, 1.0f, [&] { fired += 10; });
    player->SetTempoCallback(60.0f, 4.0f, [&] { fired += 100; });
    Step(0.25f);
    // 1 from the first wait plus 10 and 100 from these two: a second request does not cancel the
    // one before it.
    EXPECT_EQ(fired, 111);

    // Stopping kills both pending waits, so none fires for the sound that reuses the player.
    player->SetTime(0.5f);
    // From 0.5 s the periods of 1 s and 2 s would end after 0.5 and 1.5 s. The 3 s stepped below
    // are long enough for both, so a surviving wait would show in the count.
    player->SetTempoCallback(60.0f, 1.0f, [&] { fired += 1000; });
    player->SetTempoCallback(60.0f, 2.0f, [&] { fired += 1000; });
    player->Stop();
    auto reused = manager.PlaySound(Clip("other", 10.0f));
    StepFrames(12, 0.25f);
    EXPECT_EQ(fired, 111);

    // A speed or tempo of 0 or less is refused.
    reused->SetTempoCallback(0.0f, 1.0f, [&] { ++fired; });
    reused->SetTempoCallback(60.0f, -1.0f, [&] { ++fired; });
    StepFrames(2, 0.25f);
    EXPECT_EQ(fired, 111);
    EXPECT_TRUE(HasLog("tempo", Engine::LogType::Warning));
}

TEST_F(AudioModuleTest, AnOnlySoundPlaysOnceAtATime) {
    auto& manager = Manager();
    // 200 samples at 1000 Hz make a sound of 0.2 s.
    Build({{"audio", {{"Assets/Audio/click.wav", ResourcesTesting::Wav(1000, 200)}}}});
    auto first = manager.PlaySoundOnly("Assets/Audio/click.wav");
    ASSERT_TRUE(first);
    // While the key is in the list a second request gives null, so callers have to expect no
    // player here.
    EXPECT_EQ(manager.PlaySoundOnly("Assets/Audio/click.wav"), nullptr);
    EXPECT_EQ(manager._onlyList, std::vector<std::string>{"Assets/Audio/click.wav"});
    // 0.4 s, twice the length of the sound, so it ends by itself and its key leaves the list.
    StepFrames(20, 0.02f);
    EXPECT_TRUE(manager._onlyList.empty()) << "the only-callback ran when it ended";
    auto again = manager.PlaySoundOnly("Assets/Audio/click.wav");
    ASSERT_TRUE(again);
    // Stopping early has to release the key as well, or the sound could not be played again.
    again->Stop();
    EXPECT_TRUE(manager._onlyList.empty());
    EXPECT_EQ(manager.PlaySoundOnly("Assets/Audio/none.wav"), nullptr);
    EXPECT_TRUE(HasLog("播放音频资源失败, 找不到key值:Assets/Audio/none.wav", Engine::LogType::Warning));
}

TEST_F(AudioModuleTest, StoppingAllSoundsRunsFinishCallbacksOnlyWhenAskedAndOnlyCallbacksAlways) {
    auto& manager = Manager();
    int finishOnStop = 0, finishOnEnd = 0, only = 0;
    auto a = manager.PlaySound(Clip("a", 1.0f));
    // The second argument asks for the callback to run on a stop too. Without it, as for b, the
    // callback belongs to the natural end and is dropped by a stop.
    a->SetFinishCallback([&] { ++finishOnStop; }, true);
    a->SetOnlyCallback([&] { ++only; });
    auto b = manager.PlaySound(Clip("b", 1.0f));
    b->SetFinishCallback([&] { ++finishOnEnd; });
    b->SetOnlyCallback([&] { ++only; });
    manager.StopAllSounds();
    EXPECT_EQ(finishOnStop, 1);
    EXPECT_EQ(finishOnEnd, 0);
    EXPECT_EQ(only, 2);
    // The player is already back in the pool, so a second stop must not run its callbacks again.
    a->Stop();
    EXPECT_EQ(only, 2) << "a stopped player stops no more";
    // 3 s is well past the end of both 1 s clips, so a callback left behind on the pooled player
    // would have fired.
    StepFrames(60, 0.05f);
    EXPECT_EQ(finishOnEnd, 0);
}

TEST_F(AudioModuleTest, VolumesAndPitchesComeFromThePreferencesAndOnlyTheMusicOnesAreWrittenBack) {
    // The preferences are set before the manager exists, because it reads them when it is created.
    Engine::PlayerPrefs::SetFloat("MusicVolume", 0.3f);
    Engine::PlayerPrefs::SetFloat("SoundVolume", -1.0f);
    Engine::PlayerPrefs::SetFloat("MusicPitch", 1.5f);
    Engine::PlayerPrefs::SetFloat("VoicePitch", 0.8f);
    auto& manager = Manager();
    EXPECT_FLOAT_EQ(manager.MusicVolume, 0.3f);
    EXPECT_FLOAT_EQ(manager.SoundVolume, 1.0f) << "a negative stored volume leaves the field at 1";
    // Nothing is stored for this one, so it keeps the starting value of 1.
    EXPECT_FLOAT_EQ(manager.VoiceVolume, 1.0f);
    EXPECT_FLOAT_EQ(manager.MusicPitch, 1.5f);
    EXPECT_FLOAT_EQ(manager.SoundPitch, 1.0f);
    EXPECT_FLOAT_EQ(manager.VoicePitch, 0.8f);

    auto voice = manager.PlayVoice(Clip("hi", 1.0f));
    EXPECT_FLOAT_EQ(voice->audioSource->volume(), 1.0f);
    EXPECT_FLOAT_EQ(voice->audioSource->pitch(), 0.8f);
    auto music = manager.PlayMusic(Clip("theme", 5.0f));
    EXPECT_FLOAT_EQ(music->audioSource->volume(), 0.3f);
    EXPECT_FLOAT_EQ(music->audioSource->pitch(), 1.5f);
    EXPECT_TRUE(music->audioSource->loop());

    // The music setters act on the piece that is playing and also store the value, so it is there
    // for the next start.
    manager.SetMusicVolume(0.6f);
    manager.SetMusicPitch(1.2f);
    EXPECT_FLOAT_EQ(music->audioSource->volume(), 0.6f);
    EXPECT_FLOAT_EQ(Engine::PlayerPrefs::GetFloat("MusicVolume"), 0.6f);
    EXPECT_FLOAT_EQ(Engine::PlayerPrefs::GetFloat("MusicPitch"), 1.2f);
    manager.SetSoundVolume(0.5f);
    manager.SetVoiceVolume(0.4f);
    manager.SetVoicePitch(0.9f);
    // The sound and voice setters write nothing back: the stored values are the ones set at the
    // top, and the voice volume still has no entry.
    EXPECT_FLOAT_EQ(Engine::PlayerPrefs::GetFloat("SoundVolume"), -1.0f);
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("VoiceVolume"));
    EXPECT_FLOAT_EQ(Engine::PlayerPrefs::GetFloat("VoicePitch"), 0.8f);
    EXPECT_FLOAT_EQ(voice->audioSource->volume(), 0.4f);
    // The setter changed the voice that is playing but not the field, so the next voice starts at
    // 1 again.
    EXPECT_FLOAT_EQ(manager.VoiceVolume, 1.0f);
}

TEST_F(AudioModuleTest, SoundVolumeChangesThePlayingSoundsAndPlayingTheSameClipChangesNothing) {
    auto& manager = Manager();
    auto clip = Clip("beep", 2.0f);
    auto before = manager.PlaySound(clip);
    // This reaches the sounds playing now and leaves the SoundVolume field alone, which is why the
    // sound started next is at full volume.
    manager.SetSoundVolume(0.5f);
    EXPECT_FLOAT_EQ(before->audioSource->volume(), 0.5f);
    auto after = manager.PlaySound(Clip("boop", 2.0f));
    EXPECT_FLOAT_EQ(after->audioSource->volume(), 1.0f) << "new sounds take SoundVolume";
    // Some frames pass first, so that a restart would be visible as a jump back to 0.
    StepFrames(5);
    const float time = before->audioSource->time();
    // The player already has this clip, so the call is ignored as a whole, the new volume
    // included.
    before->Play(clip, 1, 0.9f, 2.0f);
    EXPECT_FLOAT_EQ(before->audioSource->volume(), 0.5f);
    EXPECT_FLOAT_EQ(before->audioSource->time(), time);
}

TEST_F(AudioModuleTest, EachChannelPlaysIntoItsMixerGroup) {
    auto& manager = Manager();
    EXPECT_EQ(manager.PlayMusic(Clip("m", 1.0f))->audioSource->outputAudioMixerGroup()->Name(), "Music");
    EXPECT_EQ(manager.PlaySound(Clip("s", 1.0f))->audioSource->outputAudioMixerGroup()->Name(), "Sound");
    EXPECT_EQ(manager.PlayVoice(Clip("v", 1.0f))->audioSource->outputAudioMixerGroup()->Name(), "Voice");
    EXPECT_EQ(manager.GetAudioMixerGroup(AudioType::None), nullptr);
    manager.SetAudioMixerValue("MusicVol", -20.0f);
    EXPECT_EQ(manager._masterAudioMixer->GetFloat("MusicVol"), -20.0f);
    // A parameter the mixer does not have must be harmless: the test just has to get past this
    // line.
    manager.SetAudioMixerValue("Unknown", 1.0f);
    // Three groups leave none for voices, so the lookup has to check the size before it reads.
    manager._audioMixerGroups.resize(3);
    EXPECT_EQ(manager.GetAudioMixerGroup(AudioType::Voice), nullptr) << "a missing group";
}

TEST_F(AudioModuleTest, WithoutAMixerPlayersHaveNoGroup) {
    auto& manager = Manager(false);
    EXPECT_EQ(manager.GetAudioMixerGroup(AudioType::Music), nullptr);
    EXPECT_EQ(manager.PlaySound(Clip("s", 1.0f))->audioSource->outputAudioMixerGroup(), nullptr);
    // With no mixer there is nothing to set, and the call must simply return.
    manager.SetAudioMixerValue("MusicVol", 1.0f);
}

TEST_F(AudioModuleTest, StoppedMusicIsForgottenSoAReusedPlayerIsNotDrivenAsMusic) {
    auto& manager = Manager();
    // The typed null picks the overload that takes a clip, not the one that takes a key.
    EXPECT_EQ(manager.PlayMusic(std::shared_ptr<Engine::AudioClip>()), nullptr);
    EXPECT_TRUE(HasLog("[AudioManager/PlayMusic()] audioClip==null !", Engine::LogType::Warning));
    auto music = manager.PlayMusic(Clip("theme", 1.0f));
    EXPECT_EQ(manager.GetMusic(), music);
    // 6 s of a 1 s clip, so the music has wrapped several times and not ended.
    StepFrames(120, 0.05f);
    EXPECT_TRUE(music->audioSource->isPlaying()) << "music loops endlessly";
    manager.PauseMusic();
    EXPECT_EQ(music->audioState, AudioState::Pause);
    manager.ResumeMusic();
    EXPECT_EQ(music->audioState, AudioState::IsPlaying);
    manager.StopMusic();
    // The manager must let go of the player when music stops, since the pool may give it to
    // another channel.
    EXPECT_EQ(manager.GetMusic(), nullptr);

    // The pool hands out its first idle player: the old music player is last, so take them all.
    std::vector<std::shared_ptr<AudioPlay>> sounds;
    for (int i = 0; i < 10; ++i)
        sounds.push_back(manager.PlaySound(Clip("s", 5.0f)));
    EXPECT_EQ(sounds.back(), music);
    // None of the music commands may reach the sound that now uses the old player: its volume
    // stays 1 and it keeps playing.
    manager.SetMusicVolume(0.2f);
    manager.PauseMusic();
    EXPECT_FLOAT_EQ(music->audioSource->volume(), 1.0f);
    EXPECT_EQ(music->audioState, AudioState::IsPlaying);
    manager.PlayMusic(Clip("next", 1.0f));
    EXPECT_EQ(music->audioState, AudioState::IsPlaying) << "a new piece does not stop the sound";
}

TEST_F(AudioModuleTest, PauseResumeAndStopLater) {
    auto& manager = Manager();
    int finished = 0;
    auto player = manager.PlaySound(Clip("loop", 0.5f), 5);
    player->SetFinishCallback([&] { ++finished; });
    // 0.25 s, the middle of the first of five passes, which together would take 2.5 s.
    StepFrames(5, 0.05f);
    manager.PauseAllAudios();
    const float at = player->audioSource->time();
    // A whole second passes while paused, and the playing time must not move.
    StepFrames(20, 0.05f);
    EXPECT_FLOAT_EQ(player->audioSource->time(), at);
    manager.ResumeAllAudios();
    player->StopLater();
    // The current pass needs 0.25 s more and all five would need 2.25 s, so a finish within this
    // second can only come from StopLater.
    StepFrames(20, 0.05f);
    EXPECT_EQ(finished, 1) << "the pass under way was the last";
    // An endless loop set later turns counting off.
    auto endless = manager.PlaySound(Clip("loop", 0.5f), 2);
    endless->SetFinishCallback([&] { ++finished; });
    endless->SetLoop(0);
    // 3 s are six passes of the clip, far more than the two first asked for, and the finish
    // callback still has not run again.
    StepFrames(60, 0.05f);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(endless->audioSource->isPlaying());
}

TEST_F(AudioModuleTest, VolumeFadesTweenTheSourceAndAStopEndsThem) {
    auto& manager = Manager();
    auto player = manager.PlaySound(Clip("s", 10.0f));
    player->VolumeFadeOut(1.0f)->SetEase(Tween::Ease::Linear);
    StepFrames(2, 0.25f);
    EXPECT_NEAR(player->audioSource->volume(), 0.5f, 1e-5);
    // This starts from the current 0.5 and goes to 0.9 in 1 s, so half of it gives 0.7. If the
    // fade to silence were still running, it would pull the value down.
    player->VolumeFadeTo(1.0f, 0.9f)->SetEase(Tween::Ease::Linear);
    StepFrames(2, 0.25f);
    EXPECT_NEAR(player->audioSource->volume(), 0.7f, 1e-5) << "the first fade ended";
    player->StopVolumeFade();
    // Half the fade was still to come, so an unchanged value shows that it was really stopped.
    StepFrames(2, 0.25f);
    EXPECT_NEAR(player->audioSource->volume(), 0.7f, 1e-5);
    player->VolumeFadeIn(1.0f);
    player->Stop();
    auto source = player->audioSource;
    // Set by hand after the stop: a fade that had survived would overwrite it during the next
    // second, on a player that is already in the pool.
    source->Setvolume(0.1f);
    StepFrames(4, 0.25f);
    EXPECT_FLOAT_EQ(source->volume(), 0.1f);
}

} // namespace
} // namespace AudioTests
