// What scripts reach of the audio module, looked up and driven from Lua.

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "modules/ScriptReach.h"
#include "modules/audio/AudioManager.h"
#include "platform/lua/LuaEnv.h"

namespace AudioTests {
namespace {

const std::vector<ModulesTesting::ReachRow> kRows = {
    {"Orbina.Modules.Audio.AudioManager",
     "CS.Orbina.Modules.Audio.AudioManager.Instance",
     {"Instance",          "MusicVolume",        "SoundVolume",       "VoiceVolume",      "MusicPitch",
      "SoundPitch",        "VoicePitch",         "_masterAudioMixer", "defaultClip",      "PlayMusic",
      "PlaySound",         "PlayVoice",          "PlaySoundOnly",     "StopMusic",        "PauseMusic",
      "ResumeMusic",       "StopAllSounds",      "StopAllVoices",     "PauseAllSounds",   "PauseAllVoices",
      "ResumeAllSounds",   "ResumeAllVoices",    "StopAllAudios",     "PauseAllAudios",   "ResumeAllAudios",
      "SetMusicVolume",    "SetMusicPitch",      "SetSoundVolume",    "SetSoundPitch",    "SetVoiceVolume",
      "SetVoicePitch",     "SetAudioMixerValue", "GetAudioClip",      "GetAudioDuration", "GetMusic",
      "GetAudioMixerGroup"}},
    {"Orbina.Modules.Audio.AudioPlay",
     "CS.Orbina.Modules.Audio.AudioManager.Instance:GetMusic()",
     {"audioSource",
      "audioClip",
      "audioState",
      "audioType",
      "Play",
      "Stop",
      "StopLater",
      "Pause",
      "Resume",
      "SetLoop",
      "SetVolume",
      "SetPitch",
      "SetTime",
      "GetDuration",
      "SetFinishCallback",
      "SetOnlyCallback",
      "SetTimeCallback",
      "SetTempoCallback",
      "VolumeFadeTo",
      "VolumeFadeOut",
      "VolumeFadeIn",
      "StopVolumeFade",
      "Initial",
      "SetTag",
      "SetGroup"}},
    {"Orbina.Modules.Audio.AudioType", "", {"Music", "Sound", "Voice", "None"}},
    {"Orbina.Modules.Audio.AudioState", "", {"Idle", "IsPlaying", "Pause", "Stop"}},
    {"Vireo.AudioSource",
     "CS.Orbina.Modules.Audio.AudioManager.Instance:GetMusic().audioSource",
     {"clip", "time", "volume", "pitch", "loop", "mute", "spatialBlend", "panStereo", "outputAudioMixerGroup",
      "isPlaying", "Play", "Stop", "Pause", "UnPause"}},
    {"Vireo.AudioClip", "CS.Orbina.Modules.Audio.AudioManager.Instance.defaultClip", {"length"}},
    {"Vireo.Audio.AudioMixer",
     "CS.Orbina.Modules.Audio.AudioManager.Instance._masterAudioMixer",
     {"FindMatchingGroups", "SetFloat"}},
};

TEST_F(AudioModuleTest, ScriptsReachTheManagerThePlayersAndTheirSources) {
    auto& manager = Manager();
    manager.PlayMusic(Clip("theme", 1.0f));
    Lua::LuaEnv env;
    for (const auto& row : kRows)
        EXPECT_EQ(ModulesTesting::MissingFromLua(env, row), "") << row.name;

    env.DoString(R"lua(
        local M = CS.Orbina.Modules.Audio.AudioManager.Instance
        finished = 0
        local p = M:PlaySound(M.defaultClip, 2)
        p:SetFinishCallback(function() finished = finished + 1 end)
        assert(p.audioType == CS.Orbina.Modules.Audio.AudioType.Sound)
        assert(p.audioState == CS.Orbina.Modules.Audio.AudioState.IsPlaying)
        assert(p:GetDuration() == 0.25)
        M.SoundVolume = 0.5
        local q = M:PlaySound(M.defaultClip)
        assert(math.abs(q.audioSource.volume - 0.5) < 1e-6)
        q:Stop()
        assert(M:GetAudioMixerGroup(CS.Orbina.Modules.Audio.AudioType.None) == nil)
        M:SetMusicVolume(0.25)
    )lua",
                 "script");
    StepFrames(40, 0.02f);
    EXPECT_EQ(env.Global().Get<std::int64_t>("finished"), 1);
    EXPECT_FLOAT_EQ(manager.MusicVolume, 0.25f);
}

} // namespace
} // namespace AudioTests
