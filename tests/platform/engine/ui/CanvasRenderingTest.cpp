// Screen-space canvases drawn by the software renderer: overlay canvases over the cameras' image
// in sorting order, camera canvases through their camera, and what each kind of graphic shows.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScreenCapture.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/RectTransform.h"
#include "support/EngineHarness.h"

using namespace Engine;

namespace {

const Color32 kBlack(0, 0, 0, 255);
const Color32 kRed(255, 0, 0, 255);
const Color32 kGreen(0, 255, 0, 255);
const Color32 kBlue(0, 0, 255, 255);

// A 40 x 20 screen cleared to opaque black by an orthographic camera of size 1 at (0, 0, -10):
// 10 pixels per world unit, world (0, 0) at screen (20, 10).
class CanvasRenderingTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        Screen::SetResolution(40, 20);
        auto go = GameObject::Create("Main Camera").Lock();
        go->Transform().Lock()->SetPosition(Vector3(0, 0, -10));
        camera = go->AddComponent<Camera>().Lock();
        camera->orthographicSize = 1.0f;
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color::black;
    }

    static std::shared_ptr<GameObject> UiObject(const std::string& name,
                                                const std::shared_ptr<GameObject>& parent) {
        auto go = GameObject::Create(name).Lock();
        go->AddComponent<RectTransform>();
        if (parent) {
            go->Transform().Lock()->SetParent(parent->Transform(), false);
        }
        return go;
    }
    static std::shared_ptr<Canvas> MakeCanvas(const std::string& name, int order,
                                              const std::shared_ptr<GameObject>& parent = nullptr) {
        auto canvas = UiObject(name, parent)->AddComponent<Canvas>().Lock();
        canvas->sortingOrder = order;
        return canvas;
    }
    // An image of w x h units centred at (x, y) of its parent's space.
    template <class G = Image>
    static std::shared_ptr<G> MakeGraphic(const std::shared_ptr<Component>& parent, float x, float y, float w,
                                          float h, const Color& color) {
        auto go = UiObject("Graphic", parent->GameObject().Lock());
        go->GetComponent<RectTransform>().Lock()->sizeDelta = Vector2(w, h);
        go->Transform().Lock()->SetLocalPosition(Vector3(x, y, 0));
        auto graphic = go->AddComponent<G>().Lock();
        graphic->color = color;
        return graphic;
    }
    // The colours of a capture of the screen, counted.
    static std::map<std::uint32_t, int> Counts() {
        std::map<std::uint32_t, int> counts;
        for (const Color32& c : ScreenCapture::CaptureScreenshotAsTexture()->GetPixels32()) {
            ++counts[Key(c)];
        }
        return counts;
    }
    static std::uint32_t Key(const Color32& c) {
        return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
               static_cast<std::uint32_t>(c.b) << 8 | c.a;
    }
    static Color32 ScreenPixel(int x, int y) { return RenderTexture::ScreenTarget()->PixelAt(x, y); }

    std::shared_ptr<Camera> camera;
};

TEST_F(CanvasRenderingTest, OverlayCanvasesDrawOverTheCamerasInSortingOrder) {
    // Screen pixels: a 10 x 10 red square over x 5..14, y 5..14; a 4 x 4 blue one at its centre.
    auto low = MakeCanvas("Low", 0);
    MakeGraphic(low, 10, 10, 10, 10, Color::red);
    auto high = MakeCanvas("High", 1);
    MakeGraphic(high, 10, 10, 4, 4, Color::blue);
    auto nested = MakeCanvas("Nested", 5, low->GameObject().Lock());
    nested->overrideSorting = true;
    nested->sortingOrder = -1;
    MakeGraphic(nested, 10, 10, 2, 2, Color::green);
    struct Case {
        const char* what;
        std::function<void()> change;
        int red, blue, green;
    };
    const std::vector<Case> cases = {
        {"lowest order first; the nested canvas below its parent", [] {}, 84, 16, 0},
        {"a higher order draws later", [&] { low->sortingOrder = 2; }, 100, 0, 0},
        {"a nested canvas without its own sorting draws with its parent, after it",
         [&] { nested->overrideSorting = false; }, 96, 0, 4},
        {"a disabled canvas draws nothing of its own", [&] { low->SetEnabled(false); }, 0, 16, 0},
        {"an inactive graphic is left out",
         [&] {
             low->SetEnabled(true);
             high->GameObject().Lock()->SetActive(false);
         },
         96, 0, 4},
    };
    for (const Case& c : cases) {
        c.change();
        StepFrames(1);
        auto counts = Counts();
        EXPECT_EQ(counts[Key(kRed)], c.red) << c.what;
        EXPECT_EQ(counts[Key(kBlue)], c.blue) << c.what;
        EXPECT_EQ(counts[Key(kGreen)], c.green) << c.what;
        EXPECT_EQ(counts[Key(kBlack)], 800 - c.red - c.blue - c.green) << c.what;
    }
}

TEST_F(CanvasRenderingTest, GraphicsShowTheirPictureInTheShownColour) {
    // A 2 x 1 texture: red on the left, blue on the right.
    auto texture = std::make_shared<Texture2D>(2, 1);
    texture->SetPixels32({Color32(255, 0, 0, 255), Color32(0, 0, 255, 255)});
    texture->filterMode = FilterMode::Point;
    auto canvas = MakeCanvas("Canvas", 0);
    auto image = MakeGraphic(canvas, 5, 10, 10, 10, Color::white);
    image->sprite = Sprite::Create(texture, Rect(1, 0, 1, 1), Vector2(0.5f, 0.5f));
    auto raw = MakeGraphic<RawImage>(canvas, 15, 10, 10, 10, Color(1, 1, 1, 0.5f));
    raw->texture = texture;
    raw->uvRect = Rect(0, 0, 0.5f, 1);
    auto plain = MakeGraphic(canvas, 25, 10, 10, 10, Color(0, 1, 0, 1));
    auto text = MakeGraphic<Text>(canvas, 35, 10, 10, 10, Color::white);
    text->text = "not drawn";
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(5, 10), kBlue);
    EXPECT_EQ(ScreenPixel(15, 10), Color32(128, 0, 0, 255));
    EXPECT_EQ(ScreenPixel(25, 10), kGreen);
    EXPECT_EQ(ScreenPixel(35, 10), kBlack);
    // The canvas renderer's colour fades what is shown; the graphic's colour stays.
    plain->CrossFadeAlpha(0.0f, 0.0f, true);
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(25, 10), kBlack);
}

TEST_F(CanvasRenderingTest, ACameraCanvasDrawsThroughItsCameraBeforeItsImageHandlers) {
    auto canvas = MakeCanvas("Canvas", 0);
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
    // Two world units square at the origin: screen 10..29 x 0..19.
    MakeGraphic(canvas, 0, 0, 2, 2, Color::red);
    Color32 seen;
    camera->AddImageHandler([&](const std::shared_ptr<RenderTexture>& source,
                                const std::shared_ptr<RenderTexture>&) { seen = source->PixelAt(20, 10); });
    StepFrames(1);
    EXPECT_EQ(seen, kRed);
    EXPECT_EQ(Counts()[Key(kRed)], 400);
    // Off the camera's culling mask it is not drawn, nor over the screen.
    canvas->GameObject().Lock()->SetLayer(5);
    camera->cullingMask = ~LayerMask::LayerBit(5);
    StepFrames(1);
    EXPECT_EQ(seen, kBlack);
    EXPECT_EQ(Counts()[Key(kRed)], 0);
    // Without a camera it is laid over the screen, one unit a pixel.
    canvas->worldCamera = nullptr;
    StepFrames(1);
    EXPECT_EQ(Counts()[Key(kRed)], 1);
}

} // namespace
