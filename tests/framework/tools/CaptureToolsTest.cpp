// Screen and object pictures, the model camera, the device camera and permissions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/tools/CaptureTools.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ImageCodec.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Player.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "support/EngineHarness.h"

using namespace Engine;
using namespace Orbina::Framework::Tools;

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the image bytes unchanged. A file that cannot be opened gives an empty string,
// not an error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::shared_ptr<Texture2D> Solid(int w, int h, const Color& c) {
    auto t = std::make_shared<Texture2D>(w, h);
    t->SetPixels32(std::vector<Color32>(static_cast<std::size_t>(w * h), Color32(c)));
    // Point filtering takes single texels without blending, so the tests can compare exact
    // colours.
    t->filterMode = FilterMode::Point;
    return t;
}

// A 200 x 100 screen under a main camera of size 0.5 at the origin: 100 pixels per unit, cleared
// to opaque blue.
class CaptureToolsTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        Screen::SetResolution(200, 100);
        auto go = GameObject::Create("Main Camera").Lock();
        go->SetTag("MainCamera");
        go->Transform().Lock()->SetPosition(Vector3(0, 0, -10));
        camera = go->AddComponent<Camera>().Lock();
        // The size is half the view's height: 0.5 shows 1 unit over 100 pixels, and at 2:1 the
        // view spans x -1 to 1 and y -0.5 to 0.5.
        camera->orthographicSize = 0.5f;
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color::blue;
    }
    // A texture of w x h covers as many screen pixels, since sprite and camera both come to 100
    // pixels per unit. Positions are therefore pixel offsets from the screen centre divided by
    // 100.
    std::shared_ptr<GameObject> Sprite(const std::string& name, const Vector3& at, int w, int h,
                                       const Color& c) {
        auto go = GameObject::Create(name).Lock();
        go->Transform().Lock()->SetPosition(at);
        go->AddComponent<SpriteRenderer>().Lock()->sprite = Engine::Sprite::Create(Solid(w, h, c));
        return go;
    }
    DecodedImage Png(const fs::path& p) { return ImageCodec::DecodePng(Slurp(p)); }
    fs::path Out(const std::string& name) { return Harness().Root() / "shots" / name; }
    // Runs the call inside a frame, in the input phase, and lets that same Step go on to the end
    // of the frame. The hook is removed afterwards, or later Steps would repeat the call.
    void InFrame(const std::function<void()>& call) {
        const int id = Harness().Player().AddPhaseHook(Phase::Input, call);
        Step();
        Harness().Player().RemovePhaseHook(id);
    }

    std::shared_ptr<Camera> camera;
};

TEST_F(CaptureToolsTest, TheFullSceneIsWrittenAtTheEndOfTheFrame) {
    Sprite("Red", Vector3(0, 0, 0), 20, 20, Color::red);
    std::string called;
    // The callback has run by the time InFrame returns, because the picture is written at the end
    // of the very frame that asked for it.
    InFrame([&] { Screenshot::ShotFullScene(Out("full.png").string(), [&](std::string p) { called = p; }); });
    EXPECT_EQ(called, Out("full.png").string());
    auto image = Png(Out("full.png"));
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 100);
    // Four bytes per pixel, rows from the top: (100, 50) starts at byte (50 * 200 + 100) * 4 =
    // 40400. The red sprite covers about x 90 to 110 and y 40 to 60 around it.
    auto pixel = [&](int x, int yFromTop) {
        return &image.rgba[(yFromTop * 200 + x) * 4];
    };
    EXPECT_EQ(pixel(100, 50)[0], 255) << "the sprite at the centre";
    EXPECT_EQ(pixel(5, 5)[2], 255) << "the background";
    EXPECT_EQ(pixel(5, 5)[3], 255);
}

TEST_F(CaptureToolsTest, AnObjectShotHoldsOnlyItsVisiblePartAndItsOwnLayers) {
    Step();
    // 40 x 40 pixels centred at x 0.9: half of it beyond the right edge (x 1).
    auto go = Sprite("Half", Vector3(0.9f, 0, 0), 40, 40, Color::red);
    // Centred at pixel (190, 10) from the bottom left, it spans y 5 to 15, while its grandparent
    // spans 30 to 70. Together they give the height 70 - 5 = 65; the width is 200 - 170 = 30.
    auto deep = Sprite("Deep", Vector3(0.9f, -0.4f, 0), 10, 10, Color::green);
    auto child = GameObject::Create("Child").Lock();
    // Passing true keeps the world position, so parenting does not move the boxes worked out
    // above.
    child->Transform().Lock()->SetParent(go->Transform(), true);
    deep->Transform().Lock()->SetParent(child->Transform(), true);
    // A layer other than the root object's: the grandchild still counts towards the picture's box
    // but is left out of the drawing.
    deep->SetLayer(4);
    std::string called;
    // Unlike the full-scene shot this needs no frame: the file is written and the callback run
    // before the call returns.
    Screenshot::ShotGo(Out("go.png").string(), go, [&](std::string p) { called = p; });
    EXPECT_EQ(called, Out("go.png").string());
    auto image = Png(Out("go.png"));
    // x 170..200 (clamped) and y 5..70: the grandchild's box widens the picture downwards.
    EXPECT_EQ(image.width, 30);
    EXPECT_EQ(image.height, 65);
    auto pixel = [&](int x, int yFromTop) {
        return &image.rgba[(yFromTop * image.width + x) * 4];
    };
    EXPECT_EQ(pixel(15, 10)[0], 255) << "the object";
    EXPECT_EQ(pixel(5, 60)[1], 0) << "the grandchild on its own layer is not drawn";
    // Copies of the camera or the object would carry the "(Clone)" suffix; neither may outlive the
    // call, and the active render texture must be back to none.
    EXPECT_FALSE(GameObject::Find("Main Camera(Clone)"));
    EXPECT_FALSE(GameObject::Find("Half(Clone)"));
    EXPECT_EQ(RenderTexture::active(), nullptr);
}

// Without a renderer there is no box to cut out. The callback still runs so that a waiting caller
// goes on, which means that being called back does not prove a file exists.
TEST_F(CaptureToolsTest, AnObjectWithoutRenderersWritesNothingButCallsBack) {
    auto go = GameObject::Create("Empty").Lock();
    bool called = false;
    Screenshot::ShotGo(Out("none.png").string(), go, [&](std::string) { called = true; });
    EXPECT_TRUE(called);
    EXPECT_FALSE(fs::exists(Out("none.png")));
    EXPECT_TRUE(HasLog("shows nothing on screen", LogType::Warning));
}

TEST_F(CaptureToolsTest, AJpegCaptureReadsThisFrameAndCallsBackAtTheEndOfTheNext) {
    std::string called;
    int frame = 0;
    InFrame(
        [&] { ScreenshotTool::CaptureImage(Out("shot.jpg").string(), [&](std::string p) { called = p; }); });
    // The frame that asked has ended without a callback; it comes during the next Step, so a
    // caller must not expect the file before then.
    EXPECT_TRUE(called.empty());
    frame = Time::FrameCount();
    Step();
    EXPECT_EQ(called, Out("shot.jpg").string());
    EXPECT_EQ(Time::FrameCount(), frame + 1);
    const std::string bytes = Slurp(Out("shot.jpg"));
    ASSERT_TRUE(ImageCodec::LooksLikeJpeg(bytes));
    auto image = ImageCodec::DecodeJpeg(bytes);
    EXPECT_EQ(image.width, 200);
    // JPEG is lossy, so the blue of the first pixel is compared with a tolerance of 4.
    EXPECT_NEAR(image.rgba[2], 255, 4);
}

TEST_F(CaptureToolsTest, AModelCameraRendersIntoItsOwnTexture) {
    auto model = RenderCameraTool::CreateCamera(CameraClearFlags::SolidColor, LayerMask::LayerBit(8));
    EXPECT_EQ(model->GameObject().Lock()->Name(), "ModelCamera");
    EXPECT_FLOAT_EQ(model->fieldOfView, 10.0f);
    EXPECT_EQ(model->backgroundColor, Color(0, 0, 0, 0));
    auto image = GameObject::Create("Raw").Lock()->AddComponent<RawImage>().Lock();
    auto tool = RenderCameraTool::CreateRender(model, image, 16, 8, 24, RenderTextureFormat::ARGB32);
    // Camera and image share one texture: what the camera draws into it is what the image shows.
    EXPECT_EQ(image->texture, tool->renderTexture);
    EXPECT_EQ(model->targetTexture, tool->renderTexture);

    auto target = GameObject::Create("Target").Lock();
    target->Transform().Lock()->SetPosition(Vector3(1, 2, 3));
    // The camera becomes a child of the target and so follows it. With the target unrotated at (1,
    // 2, 3), the local offset (0, 0.55, 7) puts the camera at (1, 2.55, 10), facing back along -z.
    tool->SetTarget(target);
    auto t = model->Transform().Lock();
    EXPECT_EQ(t->Parent().Lock(), target->Transform().Lock());
    EXPECT_EQ(t->LocalPosition(), Vector3(0, 0.55f, 7));
    EXPECT_NEAR(t->Forward().z, -1.0f, 1e-5f) << "turned to look back at the target";

    // The camera has to render a frame before its texture holds anything to read back.
    Step();
    auto png = ImageCodec::DecodePng(
        std::string_view(reinterpret_cast<const char*>(tool->GetBytes().data()), tool->GetBytes().size()));
    EXPECT_EQ(png.width, 16);
    EXPECT_EQ(png.rgba[3], 0) << "cleared to transparent";
    auto copy = RenderCameraTool::TextureToTexture2D(Solid(3, 2, Color::red));
    EXPECT_EQ(copy->Width(), 3);
    // (2, 1) is the last pixel of a 3 x 2 picture, so the copy must reach the far corner.
    EXPECT_EQ(copy->GetPixel(2, 1), Color::red);
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 0);
    tool->Destroy();
    // Destruction takes effect with the frame, so the lookup waits for one Step.
    Step();
    EXPECT_FALSE(GameObject::Find("ModelCamera"));
}

TEST_F(CaptureToolsTest, TheWebCamToolShowsTheCameraFacingTheWantedWay) {
    // The back camera's 64 x 32 picture gives the aspect 64 / 32 = 2. Its rotation of 90 is undone
    // by -90, read back as 270, and its flipped picture by a negative y scale.
    WebCamTexture::SetScriptedCameras(
        {ScriptedCamera{"Back", false, 64, 32, 90, true}, ScriptedCamera{"Front", true, 40, 40, 0, false}});
    auto image = GameObject::Create("Picture").Lock()->AddComponent<RawImage>().Lock();
    auto tool = WebCamTool::Instance().Lock();
    tool->StartWebCamera(image, false);
    StepFrames(3);
    ASSERT_TRUE(tool->webCamera);
    EXPECT_EQ(tool->DeviceName, "Back");
    EXPECT_TRUE(tool->webCamera->isPlaying());
    EXPECT_EQ(image->texture, tool->webCamera);
    EXPECT_FLOAT_EQ(image->GetComponent<AspectRatioFitter>().Lock()->aspectRatio, 2.0f);
    auto t = image->Transform().Lock();
    EXPECT_EQ(t->LocalScale(), Vector3(0.5f, -0.5f, 0.5f));
    EXPECT_NEAR(t->LocalEulerAngles().z, 270.0f, 1e-3f) << "turned by -90 degrees";
    tool->StopWebCamera();
    EXPECT_FALSE(tool->webCamera);

    // Both settings are needed: the first start left the permission granted, so it is withdrawn,
    // and the new request is answered with a refusal. A front camera does exist, so only the
    // permission can stop it.
    UserAuthorizations::SetAnswer(UserAuthorization::WebCam, false);
    UserAuthorizations::SetGranted(UserAuthorization::WebCam, false);
    tool->StartWebCamera(image, true);
    StepFrames(3);
    EXPECT_FALSE(tool->webCamera) << "without permission nothing shows";
}

// Permissions are kept by kind: granting the microphone leaves the camera ungranted.
TEST_F(CaptureToolsTest, PermissionsByKindAndCamerasByIndex) {
    auto request = UserAuthorizationTool::RequestUserAuthorization(UserAuthorization::Microphone);
    Step();
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(UserAuthorizationTool::HasUserAuthorization(UserAuthorization::Microphone));
    EXPECT_FALSE(UserAuthorizationTool::HasUserAuthorization(UserAuthorization::WebCam));
    WebCamTexture::SetScriptedCameras({ScriptedCamera{"Back Camera", false, 640, 480, 0, false},
                                       ScriptedCamera{"Front Camera", true, 640, 480, 0, false}});
    // Indexes follow the device list from 0, so 1 is the second camera and 2 is out of range. The
    // texture comes back not yet playing.
    auto texture = UserAuthorizationTool::OpenCamera(1, 320, 240, 30);
    EXPECT_EQ(texture->deviceName, "Front Camera");
    EXPECT_FALSE(texture->isPlaying());
    EXPECT_THROW(UserAuthorizationTool::OpenCamera(2, 1, 1, 1), Runtime::IndexOutOfRangeException);
}

} // namespace
