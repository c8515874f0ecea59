// The texture quality a MipMapStreaming component sets while it exists.

#include <gtest/gtest.h>

#include "framework/behaviours/MipMapStreaming.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/QualitySettings.h"
#include "support/EngineHarness.h"

using namespace Engine;
using Orbina::Framework::Lunexs::MipMapStreaming;

namespace {

// Checks when a MipMapStreaming component writes to the global QualitySettings and what it undoes.
// Adding the component changes nothing; the first Step applies its levels, and destroying its
// object puts the earlier texture limit back, but only if it had started.
class MipMapStreamingTest : public Orbina::Testing::EngineTest {
protected:
    // The settings are per process: each case starts from the defaults.
    void SetUp() override {
        QualitySettings::SetStreamingMipmapsActive(false);
        QualitySettings::SetStreamingMipmapsMaxLevelReduction(2);
        QualitySettings::SetMasterTextureLimit(0);
    }
};

TEST_F(MipMapStreamingTest, ItStreamsFromItsStartAndPutsTheLimitBackWhenDestroyed) {
    // 1 differs from both the default 0 and the component's 4, so the last check can pass only if
    // the earlier limit was restored.
    QualitySettings::SetMasterTextureLimit(1);
    auto go = GameObject::Create("Quality").Lock();
    auto streaming = go->AddComponent<MipMapStreaming>().Lock();
    // Set before Step, because the levels are read when the component starts.
    streaming->maxLevel = 3;
    streaming->masterLevel = 4;
    EXPECT_FALSE(QualitySettings::StreamingMipmapsActive()) << "nothing before it starts";
    Step();
    EXPECT_TRUE(QualitySettings::StreamingMipmapsActive());
    EXPECT_EQ(QualitySettings::StreamingMipmapsMaxLevelReduction(), 3);
    EXPECT_EQ(QualitySettings::MasterTextureLimit(), 4);
    Object::DestroyImmediate(Ref<Object>(go));
    EXPECT_EQ(QualitySettings::MasterTextureLimit(), 1);
}

TEST_F(MipMapStreamingTest, OneDestroyedBeforeItStartedChangesNothing) {
    auto go = GameObject::Create("Quality").Lock();
    go->AddComponent<MipMapStreaming>();
    // With no Step before the destroy, a limit written back without having been saved would
    // overwrite this 2.
    QualitySettings::SetMasterTextureLimit(2);
    Object::DestroyImmediate(Ref<Object>(go));
    EXPECT_EQ(QualitySettings::MasterTextureLimit(), 2);
    EXPECT_FALSE(QualitySettings::StreamingMipmapsActive());
}

} // namespace
