// The audio module driven from Lua (the reachability table lists what scripts reach).

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "modules/audio/AudioManager.h"
#include "platform/lua/LuaEnv.h"

namespace AudioTests {
namespace {

TEST_F(AudioModuleTest, ScriptsPlaySoundsWithCallbacksAndChannelSettings) {
    auto& manager = Manager();
    manager.PlayMusic(Clip("theme", 1.0f));
    Lua::LuaEnv env;
    // The first sound plays a 0.25 s clip twice and is left running when the script ends. The
    // volume is changed after it has started, so the second sound is the one that must take 0.5.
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
    // 40 steps of 0.02 s make 0.8 s, enough for the 0.5 s of the two passes. The callback is a Lua
    // function called from the frame loop, so the environment must still exist here.
    StepFrames(40, 0.02f);
    EXPECT_EQ(env.Global().Get<std::int64_t>("finished"), 1);
    EXPECT_FLOAT_EQ(manager.MusicVolume, 0.25f);
}

} // namespace
} // namespace AudioTests
