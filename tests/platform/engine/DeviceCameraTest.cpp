// The scripted device cameras and permission answers.

#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "platform/engine/DeviceCamera.h"
#include "support/EngineHarness.h"

using namespace Engine;

namespace {

class DeviceCameraTest : public Orbina::Testing::EngineTest {};

TEST_F(DeviceCameraTest, ACameraPlaysItsTestPatternAtItsOwnSize) {
    // The harness starts with two cameras, the second of them front facing. The next step replaces
    // that list.
    ASSERT_EQ(WebCamTexture::devices().size(), 2u);
    EXPECT_TRUE(WebCamTexture::devices()[1].isFrontFacing);
    WebCamTexture::SetScriptedCameras({ScriptedCamera{"Rear", false, 80, 20, 90, true}});
    // The requested 1920 by 1080 does not win: after Play the texture has the scripted camera's 80
    // by 20.
    WebCamTexture texture("Rear", 1920, 1080, 60);
    EXPECT_FALSE(texture.isPlaying());
    // The camera's rotation of 90 shows only after Play; before that the angle reads 0.
    EXPECT_EQ(texture.videoRotationAngle(), 0);
    texture.Play();
    EXPECT_TRUE(texture.isPlaying());
    EXPECT_EQ(texture.Width(), 80);
    EXPECT_EQ(texture.Height(), 20);
    EXPECT_EQ(texture.videoRotationAngle(), 90);
    EXPECT_TRUE(texture.videoVerticallyMirrored());
    EXPECT_EQ(texture.PixelAt(0, 0), Color32(255, 255, 255, 255));
    EXPECT_EQ(texture.PixelAt(55, 10), Color32(255, 0, 0, 255));
    // With a size of 80 by 20, (79, 19) is the corner opposite (0, 0).
    EXPECT_EQ(texture.PixelAt(79, 19), Color32(0, 0, 0, 255));
    texture.Stop();
    EXPECT_FALSE(texture.isPlaying());

    WebCamTexture missing("Nope", 1, 1, 1);
    // Playing an unknown camera does not throw. It logs a message and the texture stays stopped.
    missing.Play();
    EXPECT_FALSE(missing.isPlaying());
    EXPECT_TRUE(HasLog("no camera of that name"));
}

TEST_F(DeviceCameraTest, RequestsAreAnsweredAtTheEndOfTheFrameByKind) {
    // The refusal is set before the request is made. The microphone gets no scripted answer and is
    // granted.
    UserAuthorizations::SetAnswer(UserAuthorization::WebCam, false);
    auto camera = Application::RequestUserAuthorization(UserAuthorization::WebCam);
    auto microphone = Application::RequestUserAuthorization(UserAuthorization::Microphone);
    EXPECT_FALSE(camera->IsDone());
    // Both requests are answered by this one frame, each with the result for its own kind.
    Step();
    EXPECT_TRUE(camera->IsDone());
    EXPECT_TRUE(microphone->IsDone());
    EXPECT_FALSE(Application::HasUserAuthorization(UserAuthorization::WebCam));
    EXPECT_TRUE(Application::HasUserAuthorization(UserAuthorization::Microphone));
    EXPECT_EQ(UserAuthorizations::RequestCount(UserAuthorization::WebCam), 1);
    // Once granted, a request finishes at once.
    EXPECT_TRUE(Application::RequestUserAuthorization(UserAuthorization::Microphone)->IsDone());
}

} // namespace
