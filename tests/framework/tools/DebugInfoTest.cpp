// The frame-rate read-out: its text, the colour at 40 frames per second, the long-press toggle
// and its announcement on the event bus.

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "framework/tools/DebugInfo.h"
#include "hostbridge/events/CustomEventListener.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Transform.h"
#include "support/EngineHarness.h"

using namespace Engine;
using namespace Orbina::Framework::Tools;
using Orbina::Modules::EventListener::CustomEventListener;

namespace {

class DebugInfoTest : public Orbina::Testing::EngineTest {
protected:
    // A read-out with its text under a parent whose child holds the long-press detector.
    std::shared_ptr<DebugInfo> ReadOut() {
        auto parent = GameObject::Create("Debug").Lock();
        auto pad = GameObject::Create("Pad").Lock();
        pad->Transform().Lock()->SetParent(parent->Transform(), false);
        press = pad->AddComponent<DILongPress>().Lock();
        auto shown = GameObject::Create("ReadOut").Lock();
        shown->Transform().Lock()->SetParent(parent->Transform(), false);
        text = shown->AddComponent<Text>().Lock();
        return shown->AddComponent<DebugInfo>().Lock();
    }
    // One refresh after frames of exact binary lengths: the starting frame, then `deltas`.
    void Frames(const std::vector<float>& deltas) {
        Step(1.0f / 128.0f);
        for (float d : deltas) {
            Step(d);
        }
    }
    void LongPress() {
        press->GetComponent<Orbina::Modules::Touch::TouchEvent>().Lock()->OnTouchBegan(Vector2(), 0);
        StepFrames(2, 0.5f);
    }

    std::shared_ptr<DILongPress> press;
    std::shared_ptr<Text> text;
};

TEST_F(DebugInfoTest, FortyFramesPerSecondShowWhiteAndFewerRed) {
    struct Case {
        float last;
        const char* fps;
        const char* colour;
        const char* interval;
    };
    // A test process can hold under one MiB of anonymous memory, which reads as 0M: keep a few
    // MiB resident so the allocated figure has something to show.
    const std::vector<char> resident(8u << 20, 1);
    // Five frames counted over 0.125 s make exactly 40 per second; 1/128 s more makes fewer.
    for (const Case& c : {Case{13.0f / 128.0f, " FPS:40.00\n", "<color='#FFFFFF'>", " 间隔:0.025"},
                          Case{14.0f / 128.0f, " FPS:37.65\n", "<color='#FF0000'>", " 间隔:0.027"}}) {
        auto info = ReadOut();
        EXPECT_EQ(Application::TargetFrameRate(), 60);
        Frames({1.0f / 128.0f, 1.0f / 128.0f, 1.0f / 128.0f});
        EXPECT_TRUE(text->text.empty()) << "no refresh before 0.05 s";
        Step(c.last);
        const std::string shown = text->text;
        EXPECT_EQ(shown, info->Text());
        // The reserved figure is a float: past seven digits (a sanitizer's shadow reservation) it
        // takes the exponent form.
        const std::regex memory(" MaxAllocated:[0-9]+M\n MaxReserved:[0-9]+(\\.[0-9]+E\\+[0-9]+)?M\n"
                                " AllMemory:[0-9]+M\n"
                                " MonoUsed:[0-9]+\\.[0-9]{2}M\n<color='#[0-9A-F]{6}'> FPS:[0-9.]+\n</color>"
                                " 间隔:[0-9]+\\.[0-9]{3}");
        EXPECT_TRUE(std::regex_match(shown, memory)) << shown;
        EXPECT_NE(shown.find(c.fps), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.colour), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.interval), std::string::npos) << shown;
        EXPECT_GT(info->_maxAllocatedMemory, 0);
        EXPECT_EQ(resident.back(), 1);
        EXPECT_EQ(
            info->GameObject().Lock()->Transform().Lock()->Root().Lock()->GameObject().Lock()->Scene().Name(),
            "DontDestroyOnLoad");
        Object::DestroyImmediate(Ref<Object>(info->Transform().Lock()->Root().Lock()->GameObject().Lock()));
    }
}

TEST_F(DebugInfoTest, ALongPressTogglesTheReadOutAndAnnouncesIt) {
    auto info = ReadOut();
    std::vector<std::optional<std::string>> announced;
    CustomEventListener::AddEventListener(
        "DebugInfo", [&](const std::optional<std::string>& data) { announced.push_back(data); });
    StepFrames(5, 0.02f);
    ASSERT_FALSE(text->text.empty());

    LongPress();
    EXPECT_FALSE(info->isShow);
    EXPECT_TRUE(text->text.empty());
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], std::optional<std::string>("{\"ShowDebug\":false}"));
    StepFrames(5, 0.02f);
    EXPECT_TRUE(text->text.empty()) << "hidden, it does not refresh";

    for (const char* unrelated : {"{\"Other\":true}", "not json", "[true]"}) {
        info->OnHandleDebugInfo(unrelated);
        EXPECT_FALSE(info->isShow) << unrelated;
    }
    info->OnHandleDebugInfo("{\"ShowDebug\":true}");
    EXPECT_TRUE(info->isShow);
    StepFrames(5, 0.02f);
    EXPECT_FALSE(text->text.empty());

    LongPress();
    EXPECT_FALSE(info->isShow);
    ASSERT_EQ(announced.size(), 2u);
}

TEST_F(DebugInfoTest, WithoutATextItWarnsAndStaysInert) {
    auto go = GameObject::Create("Bare").Lock();
    auto info = go->AddComponent<DebugInfo>().Lock();
    EXPECT_TRUE(HasLog("FPSCounter requires a GUIText component.", LogType::Warning));
    EXPECT_FALSE(info->Enabled());
    StepFrames(10, 0.02f);
    EXPECT_EQ(go->Scene().Name(), SceneManager::GetActiveScene().Name()) << "not started, not kept";
    EXPECT_TRUE(info->Text().empty());
}

} // namespace
