// The headless renderer: cameras drawing sprites and meshes into the screen and render textures,
// immediate-mode quads, blits, screen captures and the image files made of them.

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/ImageCodec.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Material.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScreenCapture.h"
#include "platform/engine/Transform.h"
#include "support/EngineHarness.h"

using namespace Engine;

namespace {

// Makes a w x h texture with one colour in every pixel, so a test's expected colour doesn't depend
// on where the texture is sampled.
std::shared_ptr<Texture2D> SolidTexture(int w, int h, const Color& c) {
    auto t = std::make_shared<Texture2D>(w, h);
    std::vector<Color32> pixels(static_cast<std::size_t>(w * h), Color32(c));
    t->SetPixels32(pixels);
    return t;
}

// A 40 x 20 screen seen by an orthographic camera of size 1 at the origin: 10 pixels per unit,
// world (0, 0) at screen (20, 10), cleared to opaque black.
class RenderTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        // A fresh screen: the screen target (kept by the process) is made again when the
        // resolution changes.
        Screen::SetResolution(1, 1);
        (void)RenderTexture::ScreenTarget();
        Screen::SetResolution(40, 20);
        auto go = GameObject::Create("Main Camera");
        go.Lock()->SetTag("MainCamera");
        // The camera looks along +z, so a sprite at z = 0 is 10 units away and a smaller z is
        // nearer.
        go.Lock()->Transform().Lock()->SetPosition(Vector3(0, 0, -10));
        camera = go.Lock()->AddComponent<Camera>().Lock();
        // The size is half the view's height: 2 units over 20 pixels give 10 pixels per unit, and
        // the 40 pixels of width show 4 units.
        camera->orthographicSize = 1.0f;
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color::black;
    }

    // A sprite of w x h pixels at 10 pixels per unit, centred at (x, y).
    std::shared_ptr<SpriteRenderer> AddSprite(const std::string& name, float x, float y, int w, int h,
                                              const Color& c, float z = 0.0f) {
        auto go = GameObject::Create(name);
        go.Lock()->Transform().Lock()->SetPosition(Vector3(x, y, z));
        auto r = go.Lock()->AddComponent<SpriteRenderer>().Lock();
        auto texture = SolidTexture(w, h, c);
        // Point filtering keeps texels unmixed, so tests can compare colours exactly.
        texture->filterMode = FilterMode::Point;
        // At 10 pixels per unit a 10 x 10 texture is one unit wide and covers 10 x 10 screen
        // pixels at the default scale.
        r->sprite = Sprite::Create(texture, Rect(0, 0, static_cast<float>(w), static_cast<float>(h)),
                                   Vector2(0.5f, 0.5f), 10.0f);
        return r;
    }

    // Asks for the screen target on each call, because a change of resolution replaces it. Row 0
    // is the bottom of the screen.
    static Color32 ScreenPixel(int x, int y) { return RenderTexture::ScreenTarget()->PixelAt(x, y); }

    std::shared_ptr<Camera> camera;
};

const Color32 kBlack(0, 0, 0, 255);
const Color32 kRed(255, 0, 0, 255);
const Color32 kBlue(0, 0, 255, 255);

TEST_F(RenderTest, TheScreenIsClearedUntilACameraDraws) {
    // Without a camera nothing clears the screen to the background, so it stays transparent zero
    // even after a frame. The camera's clear gives opaque black, and the alpha tells the two
    // apart.
    camera->SetEnabled(false);
    auto shot = ScreenCapture::CaptureScreenshotAsTexture();
    EXPECT_EQ(shot->Width(), 40);
    EXPECT_EQ(shot->Height(), 20);
    for (auto b : shot->RawData()) {
        ASSERT_EQ(b, 0);
    }
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(3, 3), Color32(0, 0, 0, 0));
    camera->SetEnabled(true);
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(3, 3), kBlack);
}

TEST_F(RenderTest, ASpriteCoversItsRectangleOnScreen) {
    AddSprite("Red", 1.0f, 0.0f, 10, 10, Color::red);
    StepFrames(1);
    // 1 unit wide at (1, 0): screen x 25..34, y 5..14.
    struct Case {
        int x, y;
        Color32 expected;
    };
    // The points take the centre, two opposite corners and the pixels just outside: x = 25 and 34
    // are covered, 24 and 35 are not.
    for (const Case& c :
         {Case{30, 10, kRed}, Case{25, 5, kRed}, Case{34, 14, kRed}, Case{24, 10, kBlack},
          Case{35, 10, kBlack}, Case{30, 4, kBlack}, Case{30, 15, kBlack}, Case{5, 5, kBlack}}) {
        EXPECT_EQ(ScreenPixel(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    // The PNG of a capture holds the same pixels, rows from the top.
    auto png = ScreenCapture::CaptureScreenshotAsTexture()->EncodeToPNG();
    auto image =
        ImageCodec::DecodePng(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    ASSERT_EQ(image.width, 40);
    ASSERT_EQ(image.height, 20);
    auto at = [&](int x, int y) {
        // Image rows start at the top while screen rows start at the bottom, hence 19 - y. With
        // four bytes a pixel, (30, 10) is at (9 * 40 + 30) * 4 = 1560, its red byte.
        return image.rgba[((19 - y) * 40 + x) * 4];
    };
    EXPECT_EQ(at(30, 10), 255);
    EXPECT_EQ(at(24, 10), 0);
}

TEST_F(RenderTest, TintAndAlphaBlendOverWhatIsThere) {
    auto r = AddSprite("Half", 0.0f, 0.0f, 10, 10, Color::white);
    // The white texture takes the tint fully. Half of 255 over black is 127.5, rounded to 128, and
    // the result stays opaque.
    r->color = Color(1.0f, 0.0f, 0.0f, 0.5f);
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(20, 10), Color32(128, 0, 0, 255));
}

TEST_F(RenderTest, SortingOrderComesBeforeDistanceAndNearerDrawsLast) {
    // The camera is at z = -10, so these sprites lie 9 and 11 units away. With equal sorting
    // values the farther one is drawn first and the nearer one covers it.
    auto near = AddSprite("Near", 0.0f, 0.0f, 10, 10, Color::red, -1.0f);
    auto far = AddSprite("Far", 0.0f, 0.0f, 10, 10, Color::blue, 1.0f);
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(20, 10), kRed);
    // A higher sorting order draws later whatever the distance, so the far sprite now ends on top.
    far->sortingOrder = 1;
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(20, 10), kBlue);
    // The sorting layer is compared before the order, so layer 1 wins over the far sprite's order
    // of 1.
    near->sortingLayerID = 1;
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(20, 10), kRed);
}

TEST_F(RenderTest, TheCullingMaskSkipsLayersByTheirBit) {
    auto r = AddSprite("Layered", 0.0f, 0.0f, 10, 10, Color::red);
    r->GameObject().Lock()->SetLayer(31);
    // Layer 31 uses the sign bit of the mask. The test first leaves out only that layer, then
    // draws only that layer.
    camera->cullingMask = ~LayerMask::LayerBit(31);
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(20, 10), kBlack);
    camera->cullingMask = LayerMask::LayerBit(31);
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(20, 10), kRed);
    // Layer numbers wrap at 32: 33 acts as 1 and gives 2, and -1 acts as 31 and gives the sign
    // bit, INT_MIN.
    EXPECT_EQ(LayerMask::LayerBit(33), 2);
    EXPECT_EQ(LayerMask::LayerBit(-1), INT_MIN);
}

TEST_F(RenderTest, ASpriteWithAMeshOfItsOwnDrawsOnlyItsTriangles) {
    auto r = AddSprite("Wedge", 0.0f, 0.0f, 10, 10, Color::red);
    auto sprite = r->sprite;
    EXPECT_EQ(sprite->GetVertexCount(), 4);
    // One triangle over the lower-left half of the 10 x 10 pixel rectangle.
    sprite->OverrideGeometry({Vector2(0, 0), Vector2(10, 0), Vector2(0, 10)}, {0, 1, 2});
    EXPECT_EQ(sprite->GetVertexCount(), 3);
    EXPECT_EQ(sprite->uv()[1], Vector2(1, 0));
    EXPECT_EQ(sprite->vertices()[2], Vector2(-0.5f, 0.5f));
    StepFrames(1);
    // The sprite covers x 15 to 24 and y 5 to 14. This pixel is near its lower-left corner, while
    // (23, 13) lies beyond the diagonal.
    EXPECT_EQ(ScreenPixel(16, 6), kRed);
    EXPECT_EQ(ScreenPixel(23, 13), kBlack);
    EXPECT_EQ(ScreenPixel(30, 6), kBlack);
    // Moved positions move what is drawn: the wedge's corner one unit to the right.
    auto positions = sprite->GetVertexPositions();
    // The corner moves from screen x = 25 to 35. The slanted edge then crosses the row of y = 6 at
    // about x = 32, so pixel 30 is covered.
    positions[1].x += 1.0f;
    sprite->SetVertexPositions(positions);
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(30, 6), kRed);
}

TEST_F(RenderTest, SpriteGeometryAndChannelsRefuseWhatDoesNotFit) {
    auto sprite =
        Sprite::Create(SolidTexture(10, 10, Color::white), Rect(0, 0, 10, 10), Vector2(0, 0), 10.0f);
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // Each action breaks one rule: points stay within the 10 x 10 rectangle, indices name existing
    // vertices and come in threes, and a channel has one entry per vertex, here four.
    const std::vector<Case> refused = {
        {"vertex outside",
         [&] {
             sprite->OverrideGeometry({Vector2(0, 0), Vector2(11, 0), Vector2(0, 1)}, {0, 1, 2});
         }},
        {"index past the vertices",
         [&] {
             sprite->OverrideGeometry({Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)}, {0, 1, 3});
         }},
        {"partial triangle",
         [&] {
             sprite->OverrideGeometry({Vector2(0, 0), Vector2(1, 0)}, {0, 1});
         }},
        {"positions of another count",
         [&] {
             sprite->SetVertexPositions({Vector3()});
         }},
        {"no positions",
         [&] {
             sprite->SetVertexPositions({});
         }},
        {"tangents of another count",
         [&] {
             sprite->SetVertexTangents({Vector4(), Vector4()});
         }},
        {"weights of another count",
         [&] {
             sprite->SetVertexBlendWeights({Vector4()});
         }},
    };
    for (const auto& c : refused) {
        EXPECT_THROW(c.act(), Runtime::ArgumentException) << c.what;
        // A refused call must leave the geometry as it was, which also lets the next case start
        // from four vertices.
        EXPECT_EQ(sprite->GetVertexCount(), 4) << c.what;
    }
    // The refused tangents must not have been stored either. Four entries match the vertices and
    // are accepted.
    EXPECT_FALSE(sprite->HasVertexAttribute(VertexAttribute::Tangent));
    sprite->SetVertexTangents(std::vector<Vector4>(4, Vector4(1, 0, 0, -1)));
    sprite->SetVertexBlendWeights(std::vector<Vector4>(4, Vector4(1, 0, 0, 0)));
    EXPECT_TRUE(sprite->HasVertexAttribute(VertexAttribute::Tangent));
    EXPECT_TRUE(sprite->HasVertexAttribute(VertexAttribute::BlendWeight));
    // A new mesh has no tangents or weights for its vertices.
    sprite->OverrideGeometry({Vector2(0, 0), Vector2(10, 0), Vector2(0, 10)}, {0, 1, 2});
    EXPECT_TRUE(sprite->GetVertexTangents().empty());
    EXPECT_TRUE(sprite->GetVertexBlendWeights().empty());
    // The pivot is the lower-left corner, so 10 pixels at 10 per unit put the far corner at (1,
    // 1).
    EXPECT_EQ(sprite->bounds().Max(), Vector3(1, 1, 0));
}

TEST_F(RenderTest, AMeshDrawsWithItsMaterialAndVertexColours) {
    auto go = GameObject::Create("Quad");
    auto mesh = std::make_shared<Mesh>();
    // The quad spans x from -1 to 0 and the full height of the view, which is screen x 10 to 19.
    mesh->SetVertices({Vector3(-1, -1, 0), Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(-1, 1, 0)});
    mesh->SetColors({Color::green, Color::green, Color::green, Color::green});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    go.Lock()->AddComponent<MeshFilter>().Lock()->SetSharedMesh(mesh);
    auto renderer = go.Lock()->AddComponent<MeshRenderer>().Lock();
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(15, 10), kBlack) << "no material, nothing drawn";
    auto material = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
    // A white material colour leaves the green of the vertices unchanged.
    material->SetColor(Color(1, 1, 1, 1));
    renderer->SetSharedMaterial(material);
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(15, 10), Color32(0, 255, 0, 255));
    EXPECT_EQ(ScreenPixel(10, 0), Color32(0, 255, 0, 255));
    EXPECT_EQ(ScreenPixel(20, 10), kBlack);
    // Triangles past the vertices are refused and logged.
    mesh->SetTriangles({0, 1, 7}, 0);
    EXPECT_EQ(mesh->triangles().size(), 6u);
    EXPECT_TRUE(HasLog("a triangle names a vertex the mesh does not have"));
}

TEST_F(RenderTest, ACameraWithATargetDrawsIntoItAndReadPixelsReadsTheActiveTarget) {
    AddSprite("Red", 0.0f, 0.0f, 10, 10, Color::red);
    // At half the screen's size the same view has 5 pixels per unit, so the sprite covers the
    // middle of the target around (10, 5).
    auto target = std::make_shared<RenderTexture>(20, 10, 0);
    camera->targetTexture = target;
    camera->Render();
    EXPECT_EQ(target->PixelAt(10, 5), kRed);
    EXPECT_EQ(target->PixelAt(1, 1), kBlack);
    EXPECT_EQ(ScreenPixel(20, 10), Color32(0, 0, 0, 0)) << "the screen is untouched";

    RenderTexture::SetActive(target);
    Texture2D picture(4, 4, TextureFormat::RGB24, false);
    // Copies x 8 to 11 and y 3 to 6 of the active target, which lie inside the red sprite.
    picture.ReadPixels(Rect(8, 3, 4, 4), 0, 0);
    picture.Apply();
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(picture.GetPixel(0, 0), Color(kRed));
    // With no active target the read goes to the 40-pixel-wide screen. Columns 38 to 41 run past
    // its edge, which is logged and not thrown.
    picture.ReadPixels(Rect(38, 0, 4, 4), 0, 0);
    EXPECT_TRUE(HasLog("outside the render target"));
}

TEST_F(RenderTest, TemporaryRenderTexturesComeBackToThePool) {
    auto a = RenderTexture::GetTemporary(8, 8, 24);
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 1);
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 0);
    auto b = RenderTexture::GetTemporary(8, 8, 24);
    EXPECT_EQ(a, b) << "a free one of the same kind is handed out again";
    // The depth differs and b is still in use, so this request must get another texture.
    auto c = RenderTexture::GetTemporary(8, 8, 0);
    EXPECT_NE(b, c);
    RenderTexture::ReleaseTemporary(b);
    // Giving back the same texture again is only logged, as is giving back one that the pool never
    // handed out.
    RenderTexture::ReleaseTemporary(b);
    EXPECT_TRUE(HasLog("given back twice"));
    RenderTexture::ReleaseTemporary(std::make_shared<RenderTexture>(4, 4, 0));
    EXPECT_TRUE(HasLog("did not come from the temporary pool"));
    // The pool throws on a zero size, whereas the constructor accepts it and leaves Create to
    // return false.
    EXPECT_THROW(RenderTexture::GetTemporary(0, 8), Runtime::ArgumentException);
    EXPECT_FALSE(RenderTexture(0, 4, 0).Create());
}

TEST_F(RenderTest, ImmediateQuadsDrawWithTheMaterialOfTheLastPass) {
    auto target = std::make_shared<RenderTexture>(10, 10, 0);
    auto material = std::make_shared<Material>(Shader::Find("Sprites/Default"));
    material->SetMainTexture(SolidTexture(2, 2, Color::white));
    // Immediate drawing goes to the active target, so it has to be set before the clear and the
    // quad.
    RenderTexture::SetActive(target);
    GL::Clear(true, true, Color::clear);
    GL::PushMatrix();
    // Makes coordinates 0 to 1 span the whole target. The push before it and the pop at the end
    // keep this from affecting later drawing.
    GL::LoadOrtho();
    material->SetPass(0);
    GL::Begin(GL::QUADS);
    // Set once, the colour applies to all four vertices. A texture coordinate goes with the vertex
    // that follows it, so it must be set first.
    GL::Color(Color::blue);
    GL::TexCoord2(0, 0);
    GL::Vertex3(0, 0, 0);
    GL::TexCoord2(1, 0);
    GL::Vertex3(0.5f, 0, 0);
    GL::TexCoord2(1, 1);
    GL::Vertex3(0.5f, 1, 0);
    GL::TexCoord2(0, 1);
    GL::Vertex3(0, 1, 0);
    GL::End();
    GL::PopMatrix();
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(target->PixelAt(0, 0), kBlue);
    // A quad up to x = 0.5 covers columns 0 to 4 of 10. Column 5 keeps the clear colour.
    EXPECT_EQ(target->PixelAt(4, 9), kBlue);
    EXPECT_EQ(target->PixelAt(5, 5), Color32(0, 0, 0, 0));
}

TEST_F(RenderTest, BlitCopiesATextureOverTheTarget) {
    auto target = std::make_shared<RenderTexture>(4, 4, 0);
    Graphics::Blit(SolidTexture(2, 2, Color::red), target);
    // Blit leaves its destination active, so later drawing goes there until another target is set.
    EXPECT_EQ(RenderTexture::active(), target);
    EXPECT_EQ(target->PixelAt(3, 3), kRed);
    auto tint = std::make_shared<Material>(Shader::Find("Hidden/BlitCopy"));
    // The material's colour multiplies the source, so black turns the red texture black and shows
    // that the material was used.
    tint->SetColor(Color(0, 0, 0, 1));
    Graphics::Blit(SolidTexture(2, 2, Color::red), target, tint);
    EXPECT_EQ(target->PixelAt(0, 0), kBlack);
}

TEST_F(RenderTest, CameraPointsGoToTheScreenAndBack) {
    for (const Vector3& world : {Vector3(0, 0, 0), Vector3(1.5f, -0.5f, 0), Vector3(-2, 1, 3)}) {
        // The screen point's z carries the depth, which the way back needs to restore the world z.
        const Vector3 screen = camera->WorldToScreenPoint(world);
        const Vector3 back = camera->ScreenToWorldPoint(screen);
        EXPECT_NEAR(back.x, world.x, 1e-4f);
        EXPECT_NEAR(back.y, world.y, 1e-4f);
        EXPECT_NEAR(back.z, world.z, 1e-4f);
    }
    // One unit right of the centre is 20 + 10 = 30 pixels. The ray through that pixel starts at x
    // = 1 and, without perspective, runs straight along z.
    EXPECT_EQ(camera->WorldToScreenPoint(Vector3(1, 0, 0)).x, 30.0f);
    EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
    Ray ray = camera->ScreenPointToRay(Vector3(30, 10, 0));
    EXPECT_NEAR(ray.origin.x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(ray.direction.z, 1.0f);
    camera->orthographic = false;
    // In perspective the rays spread out, so only the one through the screen's centre still points
    // straight ahead.
    ray = camera->ScreenPointToRay(Vector3(20, 10, 0));
    EXPECT_NEAR(ray.direction.z, 1.0f, 1e-5f);
    const Vector3 p = camera->WorldToScreenPoint(Vector3(0.3f, 0.2f, 5.0f));
    const Vector3 q = camera->ScreenToWorldPoint(p);
    EXPECT_NEAR(q.x, 0.3f, 1e-4f);
    EXPECT_NEAR(q.y, 0.2f, 1e-4f);
}

TEST_F(RenderTest, APerspectiveCameraShrinksFarSprites) {
    camera->orthographic = false;
    camera->fieldOfView = 90.0f;
    // At distance 10 a 90 degree view is 20 units high: two units span 2 screen pixels.
    AddSprite("Far", 0.0f, 0.0f, 20, 20, Color::red, 0.0f);
    StepFrames(1);
    EXPECT_EQ(ScreenPixel(20, 10), kRed);
    EXPECT_EQ(ScreenPixel(19, 9), kRed);
    // Without perspective this sprite would be 20 pixels wide and cover x 10 to 29, so black at 22
    // shows that distance shrank it.
    EXPECT_EQ(ScreenPixel(22, 10), kBlack);
}

TEST(ImageFileTest, PngAndJpegRoundTrip) {
    Texture2D rgba(3, 2, TextureFormat::RGBA32, false);
    rgba.SetPixel(0, 0, Color(1, 0, 0, 0.5f));
    rgba.SetPixel(2, 1, Color(0, 0, 1, 1));
    // Starts with another size on purpose: loading replaces size, format and pixels. PNG loses
    // nothing, so all pixels, half alpha included, must match exactly.
    Texture2D back(1, 1);
    ASSERT_TRUE(back.LoadImage(rgba.EncodeToPNG()));
    EXPECT_EQ(back.format(), TextureFormat::RGBA32);
    EXPECT_EQ(back.GetPixels32(), rgba.GetPixels32());

    Texture2D rgb(3, 2, TextureFormat::RGB24, true);
    EXPECT_EQ(rgb.GetPixel(1, 1).a, 1.0f) << "RGB24 keeps alpha at 1";
    // The alpha of 0 is dropped because the format has no alpha channel; the PNG made from it is
    // opaque too.
    rgb.SetPixel(1, 1, Color(0, 1, 0, 0));
    EXPECT_EQ(rgb.GetPixel(1, 1).a, 1.0f);
    // A 3 x 2 texture halves to 1 x 1, which makes two levels.
    EXPECT_EQ(rgb.mipmapCount(), 2);
    auto png = rgb.EncodeToPNG();
    auto image =
        ImageCodec::DecodePng(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    EXPECT_EQ(image.rgba[3], 255);

    Texture2D grey(16, 16, TextureFormat::RGB24, false);
    grey.SetPixels32(std::vector<Color32>(256, Color32(100, 150, 200, 255)));
    auto jpeg = grey.EncodeToJPG();
    ASSERT_TRUE(
        ImageCodec::LooksLikeJpeg(std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
    Texture2D decoded(1, 1);
    ASSERT_TRUE(decoded.LoadImage(jpeg));
    EXPECT_EQ(decoded.format(), TextureFormat::RGB24);
    const Color32 c = decoded.GetPixels32()[100];
    // JPEG is lossy even for a plain colour, so each channel may be off by 3.
    EXPECT_NEAR(c.r, 100, 3);
    EXPECT_NEAR(c.g, 150, 3);
    EXPECT_NEAR(c.b, 200, 3);
    EXPECT_LT(grey.EncodeToJPG(75).size(), grey.EncodeToJPG(100).size());

    // Four bytes that are neither a PNG nor a JPEG give false without an exception.
    EXPECT_FALSE(decoded.LoadImage({1, 2, 3, 4}));
    EXPECT_EQ(decoded.Width(), 16) << "a failed load changes nothing";
    // The first third keeps the start of the file, so decoding begins and then runs out of data.
    std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 3));
    Texture2D other(1, 1);
    other.LoadImage(cut); // a cut JPEG decodes partly or fails, but never crashes
}

} // namespace
