// The audio stand-in: a source's clock in the audio phase, and mixer groups and parameters.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AudioMixer.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "support/EngineHarness.h"

namespace {

using Engine::AudioClip;
using Engine::AudioSource;
using Engine::Audio::AudioMixer;

class AudioTest : public Orbina::Testing::EngineTest {
protected:
    // A source on a new active object, with a clip of `seconds` at 1000 samples a second.
    std::shared_ptr<AudioSource> Source(float seconds) {
        auto go = Engine::GameObject::Create("speaker");
        auto source = go->AddComponent<AudioSource>().Lock();
        // The last argument is a number of samples: 2.0 seconds at 1000 a second are 2000.
        auto clip = std::make_shared<AudioClip>(1, 1000, static_cast<int>(seconds * 1000));
        clip->SetName("beep");
        source->Setclip(clip);
        return source;
    }
};

TEST_F(AudioTest, TheClockAdvancesByFrameTimeTimesPitchOnlyWhilePlaying) {
    auto source = Source(2.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(source->time(), 0.0f) << "not started";
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    Step(0.25f);
    EXPECT_FLOAT_EQ(source->time(), 0.25f);
    // Pitch scales the clock: 0.25 so far plus 0.25 * 2 gives 0.75.
    source->Setpitch(2.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(source->time(), 0.75f);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    Step(0.25f);
    EXPECT_FLOAT_EQ(source->time(), 0.75f) << "paused";
    source->UnPause();
    // The pitch is still 2, so the frame adds 0.5 to the 0.75 held during the pause. At time scale
    // 0 a scaled clock would have stayed at 0.75.
    Engine::Time::SetTimeScale(0.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(source->time(), 1.25f) << "audio ignores the time scale";
    // Going inactive must not rewind the source, unlike reaching the end of the clip.
    source->GameObject().Lock()->SetActive(false);
    Step(0.25f);
    EXPECT_FLOAT_EQ(source->time(), 1.25f) << "an inactive source keeps its time";
}

TEST_F(AudioTest, ALoopingClipWrapsAndAnotherStopsAtItsEndWithItsTimeBackAtZero) {
    auto looping = Source(1.0f);
    looping->Setloop(true);
    looping->Play();
    auto once = Source(1.0f);
    once->Play();
    // Three frames of 0.4 s run to 1.2 s in clips of 1 s. The looping source keeps the 0.2 beyond
    // the end instead of starting over at 0; the other one stops.
    StepFrames(3, 0.4f);
    EXPECT_TRUE(looping->isPlaying());
    EXPECT_NEAR(looping->time(), 0.2f, 1e-5);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_FLOAT_EQ(once->time(), 0.0f);
}

TEST_F(AudioTest, TimeIsKeptInsideTheClipAndANewClipStopsTheSource) {
    auto source = Source(1.0f);
    // A time past the end is pulled back to just inside the clip, below its length and not equal
    // to it; a negative one becomes 0.
    source->Settime(5.0f);
    EXPECT_LT(source->time(), 1.0f);
    source->Settime(-1.0f);
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    source->Settime(0.5f);
    source->Play();
    Step(0.1f);
    EXPECT_NEAR(source->time(), 0.6f, 1e-5) << "play goes on from the time set";
    // The new clip lasts 3 s, so the old time of 0.6 would fit, yet the source starts over at 0
    // and has to be played again.
    source->Setclip(std::make_shared<AudioClip>(1, 1000, 3000));
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    source->Stop();
    // Taking the clip away is allowed; Play then does nothing and raises no error.
    source->Setclip(nullptr);
    source->Play();
    EXPECT_FALSE(source->isPlaying()) << "nothing to play";
}

TEST(AudioMixerTest, GroupsAreFoundByPathAndOnlyExposedParametersAreSet) {
    auto mixer = AudioMixer::Create(
        "Mixer", {"Master", "Master/Music", "Master/Sound", "Master/Voice", "Other"}, {{"MusicVol", 0.0f}});
    std::vector<std::string> names;
    // A path matches its own group and those below it, in the order they were created. "Other" is
    // left out, and each group's name is the last part of its path.
    for (const auto& g : mixer->FindMatchingGroups("Master")) {
        names.push_back(g->Name());
        EXPECT_EQ(g->audioMixer(), mixer);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Master", "Music", "Sound", "Voice"}));
    EXPECT_EQ(mixer->FindMatchingGroups("Master/Sound").size(), 1u);
    // "Mast" is the beginning of "Master" as text but not a whole part of a path.
    EXPECT_TRUE(mixer->FindMatchingGroups("Mast").empty()) << "whole path parts only";
    EXPECT_TRUE(mixer->SetFloat("MusicVol", -10.0f));
    EXPECT_EQ(mixer->GetFloat("MusicVol"), -10.0f);
    // Setting a parameter that isn't exposed fails and doesn't create it, so reading it afterwards
    // still gives no value.
    EXPECT_FALSE(mixer->SetFloat("Unknown", 1.0f));
    EXPECT_EQ(mixer->GetFloat("Unknown"), std::nullopt);
}

} // namespace
