/*
 * Fades the volume of audio sources in a stepped engine and ends the fades through DOKill. The
 * source acts as the tween's target, so a kill finds that source's running tweens and returns how
 * many it ended.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/GameObject.h"
#include "platform/tween/AudioShortcuts.h"
#include "platform/tween/Tweening.h"
#include "support/EngineHarness.h"

namespace {

using Tween::AudioShortcuts;

class AudioShortcutsTest : public Orbina::Testing::EngineTest {
protected:
    std::shared_ptr<Engine::AudioSource> Source(const char* name) {
        return Engine::GameObject::Create(name)->AddComponent<Engine::AudioSource>().Lock();
    }
};

TEST_F(AudioShortcutsTest, AFadeMovesTheVolumeAndAKillByTargetStopsOnlyThatSourcesTweens) {
    auto a = Source("a");
    auto b = Source("b");
    auto fadeA = AudioShortcuts::DOFade(a, 0.0f, 1.0f);
    fadeA->SetEase(Tween::Ease::Linear);
    auto fadeB = AudioShortcuts::DOFade(b, 0.0f, 1.0f);
    fadeB->SetEase(Tween::Ease::Linear);
    StepFrames(2, 0.25f);
    // Two quarter-second frames are half of the one-second fade, so the volume has gone from 1 to
    // 0.5.
    EXPECT_NEAR(a->volume(), 0.5f, 1e-5);
    EXPECT_EQ(AudioShortcuts::DOKill(*a), 1);
    EXPECT_FALSE(fadeA->IsActive());
    StepFrames(2, 0.25f);
    EXPECT_NEAR(a->volume(), 0.5f, 1e-5) << "killed";
    EXPECT_NEAR(b->volume(), 0.0f, 1e-5);
    // The count is 0 because the first kill already ended this source's only tween.
    EXPECT_EQ(AudioShortcuts::DOKill(*a), 0);
    EXPECT_EQ(AudioShortcuts::DOKill(*b), 0) << "a completed tween is no longer running";
}

TEST_F(AudioShortcutsTest, AKillThatCompletesSetsTheEndVolume) {
    auto a = Source("a");
    AudioShortcuts::DOFade(a, 0.2f, 5.0f);
    Step(0.1f);
    // Only 0.1 of the 5 seconds has run, so the end volume can come only from the completing kill.
    EXPECT_EQ(AudioShortcuts::DOKill(*a, true), 1);
    EXPECT_FLOAT_EQ(a->volume(), 0.2f);
    EXPECT_THROW(AudioShortcuts::DOFade(nullptr, 0.0f, 1.0f), Runtime::ArgumentNullException);
}

} // namespace
