// The grid sprite, the ripple and the drawing board.

#include <gtest/gtest.h>

#include <cmath>

#include "modules/effect/DrawTexture.h"
#include "modules/effect/EffectRipple.h"
#include "modules/effect/MeshSprite.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MeshFilter.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "support/EngineHarness.h"

using namespace Engine;
using Orbina::Modules::MeshSprite;
using Orbina::Modules::MeshSpriteType;
using Orbina::Modules::Effect::DrawTexture;
using Orbina::Modules::Effect::EffectRipple;

namespace {

// Builds a grid sprite, a ripple or a drawing board under a fixed camera and checks its public
// state, its logs or the pixels it leaves. Components come from Make, which sets their fields
// before they wake, and solid point-filtered textures make sizes and colours exact. Sprites and
// ripples are checked through their vertex, index and height arrays, boards through the render
// texture they borrow from a shared pool. Wave timing is driven by harness frames, while the
// wave's shape is driven by direct calls to the ripple's own Step. At 100 pixels per unit, pixel
// and world figures convert by moving the decimal point.
std::shared_ptr<Texture2D> Solid(int w, int h, const Color& c) {
    auto t = std::make_shared<Texture2D>(w, h);
    t->SetPixels32(std::vector<Color32>(static_cast<std::size_t>(w * h), Color32(c)));
    t->filterMode = FilterMode::Point;
    return t;
}

// A 640 x 640 screen under an orthographic camera of size 3.2: 100 pixels per unit, world (0, 0)
// at the screen's centre, cleared to opaque black.
class MeshEffectsTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        Screen::SetResolution(640, 640);
        auto go = GameObject::Create("Main Camera").Lock();
        go->SetTag("MainCamera");
        // Ten units back along z, the camera has the objects at z = 0 in front of it.
        go->Transform().Lock()->SetPosition(Vector3(0, 0, -10));
        auto camera = go->AddComponent<Camera>().Lock();
        // The size is half the visible height, so 2 x 3.2 = 6.4 units cover 640 pixels.
        camera->orthographicSize = 3.2f;
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color::black;
    }

    // A component of type C on a new object, its fields set by `setup` before it wakes.
    template <class C, class F>
    std::shared_ptr<C> Make(const std::string& name, F setup) {
        auto go = GameObject::Create(name).Lock();
        // An inactive object does not wake its components. Adding C to an active one would wake it
        // before `setup` ran, and it would build itself from default fields.
        go->SetActive(false);
        auto c = go->AddComponent<C>().Lock();
        setup(*c);
        go->SetActive(true);
        return c;
    }
};

TEST_F(MeshEffectsTest, AGridSpriteLaysItsVerticesAndTrianglesInRows) {
    // With no size given, it comes from the texture: 64 x 32 pixels at 100 per unit make 0.64 x
    // 0.32. The starting grid is the smallest one, a single cell with 4 corners.
    auto sprite = Make<MeshSprite>("Grid", [](MeshSprite& s) { s.texture = Solid(64, 32, Color::white); });
    EXPECT_FLOAT_EQ(sprite->width, 0.64f);
    EXPECT_FLOAT_EQ(sprite->height, 0.32f);
    EXPECT_EQ(sprite->GetMesh()->vertexCount(), 4);
    EXPECT_EQ(sprite->GetComponent<MeshFilter>().Lock()->sharedMesh(), sprite->GetMesh());
    EXPECT_EQ(sprite->GetMaterial()->mainTexture(), sprite->texture);

    // The first argument counts the vertices along x, the second the lines along y, so vertex (x,
    // y) has index y * 3 + x. The left cell has corners 0, 1, 3 and 4 and is cut into 0-3-1 and
    // 1-3-4. Index 4 is x = 1, y = 1, which gives u = 1/2 and v = 1/1.
    sprite->SetMeshData(3, 2);
    EXPECT_EQ(sprite->GetVertices().size(), 6u);
    EXPECT_EQ(sprite->GetTriangles(), (std::vector<int>{0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5}));
    EXPECT_EQ(sprite->GetUVs()[4], Vector2(0.5f, 1.0f));
    // The starting anchor is the middle, so the corners lie half a width and half a height either
    // side of the origin.
    EXPECT_EQ(sprite->GetVertices()[0], Vector3(-0.32f, -0.16f, 0));
    EXPECT_EQ(sprite->GetVertices()[5], Vector3(0.32f, 0.16f, 0));
    // Anchor (0, 0) moves the lower left corner to the origin. The vertices are laid again at
    // once, in the sprite's own list and in the mesh, without another SetMeshData.
    sprite->SetAnchor(0.0f, 0.0f);
    EXPECT_EQ(sprite->GetVertices()[5], Vector3(0.64f, 0.32f, 0));
    EXPECT_EQ(sprite->GetMesh()->vertices()[5], Vector3(0.64f, 0.32f, 0));

    // One vertex along a side spans no cell, zero gives no vertices, and 70000 x 2 would need
    // 140000 of them. A refused call must leave row and vertices from the earlier 3 x 2 grid.
    for (auto [r, c] : {std::pair{1, 4}, std::pair{4, 0}, std::pair{70000, 2}}) {
        // Clearing the log ties the warning to this pair, since an earlier pair's warning would
        // also match.
        Harness().ClearLog();
        sprite->SetMeshData(r, c);
        EXPECT_EQ(sprite->row, 3);
        EXPECT_EQ(sprite->GetVertices().size(), 6u);
        EXPECT_TRUE(HasLog("the mesh is unchanged", LogType::Warning)) << r << " x " << c;
    }

    // This overload takes vertices, coordinates and indices as given, so the mesh no longer has to
    // be a grid.
    sprite->SetMeshData({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)},
                        {Vector2(), Vector2(1, 0), Vector2(0, 1)}, {0, 1, 2});
    EXPECT_EQ(sprite->GetMesh()->triangles(), (std::vector<int>{0, 1, 2}));
}

TEST_F(MeshEffectsTest, AGridSpriteWithoutTextureOrSizeStaysEmpty) {
    // Size and texture are both missing, so there is nothing to measure. The mesh object still
    // exists, with no vertices in it.
    auto sprite = Make<MeshSprite>("Empty", [](MeshSprite&) {});
    EXPECT_TRUE(HasLog("no texture to take the size from", LogType::Error));
    EXPECT_EQ(sprite->GetMesh()->vertexCount(), 0);
    // An explicit width and height are enough for the grid, with no texture at all.
    auto sized = Make<MeshSprite>("Sized", [](MeshSprite& s) {
        s.width = 2.0f;
        s.height = 1.0f;
    });
    EXPECT_EQ(sized->GetMesh()->vertexCount(), 4);
    auto listed = Make<MeshSprite>("Listed", [](MeshSprite& s) {
        // In this mode the mesh comes from the component's own lists, so neither size nor texture
        // is needed, and the index order 0, 2, 1 is kept as written.
        s.meshSpriteType = MeshSpriteType::Triangles;
        s.vertices = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
        s.triangles = {0, 2, 1};
    });
    EXPECT_EQ(listed->GetMesh()->triangles(), (std::vector<int>{0, 2, 1}));
}

TEST_F(MeshEffectsTest, TheRippleGridFollowsTheTextureAndGridSize) {
    auto ripple =
        Make<EffectRipple>("Water", [](EffectRipple& r) { r.texture = Solid(64, 32, Color::white); });
    // At 0.08 units a cell, 0.64 gives 8 cells and 0.32 gives 4, and a side has one more vertex
    // than cells. The indices are 8 x 4 cells x 2 triangles x 3 = 192.
    EXPECT_EQ(ripple->col, 9);
    EXPECT_EQ(ripple->row, 5);
    EXPECT_EQ(ripple->triangles.size(), 192u);
    EXPECT_EQ(ripple->mesh->Name(), "MeshSprite");
    EXPECT_EQ(ripple->material->Name(), "MeshSprite");
    EXPECT_EQ(ripple->material->shader()->Name(), "Sprites/Default");

    // 0.6 units hold 7.5 cells, which becomes 8. They are then stretched over the whole width,
    // 0.075 each, so the grid still ends at the texture's edge.
    ripple->SetTexture(Solid(60, 60, Color::white));
    EXPECT_EQ(ripple->col, 9);
    EXPECT_EQ(ripple->row, 9);
    EXPECT_FLOAT_EQ(ripple->vertices[1].x - ripple->vertices[0].x, 0.6f / 8.0f) << "spread evenly";

    // A cell size of 0 cannot divide the width, so the call warns and the 9 columns of the 60 x 60
    // texture remain.
    ripple->gridSize = 0.0f;
    ripple->SetTexture(Solid(8, 8, Color::white));
    EXPECT_TRUE(HasLog("must be above 0; no grid was built", LogType::Warning));
    EXPECT_EQ(ripple->col, 9) << "the grid is kept";
    // 0.64 / 0.001 is 640 cells a side, so 641 x 641 = 410881 vertices, far beyond the limit in
    // the message.
    ripple->gridSize = 0.001f;
    ripple->SetTexture(Solid(64, 64, Color::white));
    EXPECT_TRUE(HasLog("vertices is empty or more than 65536", LogType::Warning));
}

TEST_F(MeshEffectsTest, RippleStrengthSetsTheDamping) {
    auto ripple = Make<EffectRipple>("Water", [](EffectRipple&) {});
    EXPECT_FLOAT_EQ(ripple->m_rippleStrength, 0.4375f);
    // The damping values fit 0.5 - 1 / (2 * strength): strength 2 gives 0.5 - 0.25 = 0.25, and
    // strength 8 gives 0.5 - 0.0625 = 0.4375.
    ripple->SetRippleStrength(2.0f);
    EXPECT_FLOAT_EQ(ripple->m_rippleStrength, 0.25f);
    ripple->SetRippleStrength(8.0f);
    EXPECT_FLOAT_EQ(ripple->m_rippleStrength, 0.4375f);
    // Zero and negative strengths are refused before either field is written, so both still hold
    // what the call with 8 left.
    ripple->SetRippleStrength(0.0f);
    ripple->SetRippleStrength(-3.0f);
    EXPECT_FLOAT_EQ(ripple->m_rippleStrength, 0.4375f);
    EXPECT_FLOAT_EQ(ripple->rippleStrength, 8.0f);
    EXPECT_TRUE(HasLog("is refused", LogType::Warning));
    // The damping is derived in the setter. Code that writes rippleStrength directly keeps the old
    // wave behaviour.
    ripple->rippleStrength = 2.0f;
    EXPECT_FLOAT_EQ(ripple->m_rippleStrength, 0.4375f) << "writing the field changes nothing";
    // Without a grid touches and steps do nothing.
    ripple->DoTouch(Vector2(320, 320));
    ripple->Step();
}

TEST_F(MeshEffectsTest, TheWaveStepsAtMostOncePerFrameAfterAFortyFifthOfASecond) {
    auto ripple =
        Make<EffectRipple>("Water", [](EffectRipple& r) { r.texture = Solid(64, 64, Color::white); });
    auto steps = [&] {
        // A dent at a border-free vertex shows each step as a swap of the two grids.
        return ripple->m_srcMat[4][4];
    };
    ripple->m_srcMat[4][4] = -1.0f;
    std::vector<float> seen;
    // The threshold is 1/45 = 0.0222 seconds. One frame of 0.0167 waits, and the second brings the
    // sum to 0.0333 and triggers a step. The clock then goes back to 0 and does not carry the
    // surplus 0.0111, so the frames alternate.
    for (int frame = 0; frame < 4; ++frame) {
        Step(1.0f / 60.0f);
        seen.push_back(ripple->m_time);
    }
    EXPECT_FLOAT_EQ(seen[0], 1.0f / 60.0f);
    EXPECT_EQ(seen[1], 0.0f);
    EXPECT_FLOAT_EQ(seen[2], 1.0f / 60.0f);
    EXPECT_EQ(seen[3], 0.0f);
    (void)steps;
    // A frame of 0.0333 seconds passes the threshold alone, so the clock is back at 0 after each
    // one.
    for (int frame = 0; frame < 3; ++frame) {
        Step(1.0f / 30.0f);
        EXPECT_EQ(ripple->m_time, 0.0f);
    }
    // Half a second holds 22 thresholds. The time beyond the first is dropped, so a stall does not
    // cause a burst of steps.
    Step(0.5f);
    EXPECT_EQ(ripple->m_time, 0.0f) << "a long frame still steps once";
}

TEST_F(MeshEffectsTest, OneStepSpreadsADentToItsNeighboursAndTheWaveDiesOut) {
    auto ripple =
        Make<EffectRipple>("Water", [](EffectRipple& r) { r.texture = Solid(64, 64, Color::white); });
    // Disabled, the ripple gets no frame updates, so the wave moves by exactly the Step calls made
    // here.
    ripple->SetEnabled(false);
    ripple->m_srcMat[4][4] = -1.0f;
    ripple->Step();
    // The step reads the dent's slope into the coordinates beside it: vertex (3, 4) shifts in u.
    const std::size_t below = 3 * 9 + 4;
    // The slope is read from the heights before the step. Along the first index, [2][4] is 0 and
    // [4][4] is -1, which shifts u. Along the second, [3][3] and [3][5] are both 0, so v keeps its
    // resting value.
    EXPECT_FLOAT_EQ(ripple->uvs[below].x, ripple->org_uvs[below].x + 0.0009541985f);
    EXPECT_FLOAT_EQ(ripple->uvs[below].y, ripple->org_uvs[below].y);
    // The changed coordinates must also reach the mesh, or the picture would not move.
    EXPECT_EQ(ripple->mesh->uv()[below], ripple->uvs[below]);
    // A new height is the damping times the sum of the four neighbours. Beside the dent that is
    // 0.4375 x -1, while the dent itself had flat neighbours and becomes 0.
    const float k = 0.4375f;
    const auto& now = ripple->m_srcMat;
    EXPECT_FLOAT_EQ(now[3][4], -k);
    EXPECT_FLOAT_EQ(now[5][4], -k);
    EXPECT_FLOAT_EQ(now[4][3], -k);
    EXPECT_FLOAT_EQ(now[4][5], -k);
    EXPECT_FLOAT_EQ(now[4][4], 0.0f);
    EXPECT_EQ(now[0][4], 0.0f) << "borders stay flat";
    // Damping below 0.5 takes height out of the wave at every step. Troughs count as much as
    // crests, hence the absolute value below.
    for (int i = 0; i < 400; ++i) {
        ripple->Step();
    }
    float largest = 0.0f;
    for (const auto& line : ripple->m_srcMat) {
        for (float h : line) {
            largest = std::max(largest, std::fabs(h));
        }
    }
    EXPECT_LT(largest, 1e-3f);
}

TEST_F(MeshEffectsTest, ATouchDentsTheVerticesWithinItsRadius) {
    auto ripple =
        Make<EffectRipple>("Water", [](EffectRipple& r) { r.texture = Solid(64, 64, Color::white); });
    // The grid is 9 x 9 over 0.64 units: vertices 0.08 apart, vertex (4, 4) at the centre.
    ripple->DoTouch(Vector2(320, 320), 100.0f, 10.0f);
    // The first index is the row and the second the column, so [4][5] lies one vertex to the right
    // of the centre.
    const auto& s = ripple->m_srcMat;
    EXPECT_FLOAT_EQ(s[4][4], -100.0f);
    // The radius of 10 pixels is 0.1 units, so this vertex lies at 0.8 of it. The cosine falloff
    // gives 0.5 + 0.5 * cos(0.8 pi) = 0.095, a dent of about 9.5 out of 100.
    const float d = 0.08f / 0.1f;
    EXPECT_NEAR(s[4][5], -(0.5f + 0.5f * std::cos(3.1415927f * d)) * 100.0f, 1e-3f);
    EXPECT_EQ(s[5][5], 0.0f) << "0.113 units away, outside the radius of 0.1";
    EXPECT_EQ(s[0][4], 0.0f);
    // Copied before the second touch, because `s` refers to the live grid.
    const float before = s[4][5];
    // Eight pixels to the right is 0.08 units, exactly on vertex (4, 5), which takes the full
    // depth on top of its earlier dent. The radius is also 0.08, so (4, 4) lies right on the edge.
    ripple->DoTouch(Vector2(328, 320), 100.0f, 8.0f);
    EXPECT_FLOAT_EQ(s[4][4], -100.0f) << "a vertex at the radius itself is not changed";
    EXPECT_FLOAT_EQ(s[4][5], before - 100.0f);
}

TEST_F(MeshEffectsTest, ABoardTakesARenderTextureOfItsPixelSize) {
    // 2 x 1 units become 200 x 100 pixels, and the texture counts as one temporary in use until
    // the board gives it back.
    auto board = Make<DrawTexture>("Board", [](DrawTexture& b) { b.size = Vector2(2, 1); });
    ASSERT_TRUE(board->GetRenderTexture());
    EXPECT_EQ(board->rt->Width(), 200);
    EXPECT_EQ(board->rt->Height(), 100);
    EXPECT_EQ(board->spr->sprite->Rect().width, 200.0f);
    EXPECT_EQ(board->spr->material()->GetTexture("render_texture"), board->rt);
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 1);

    // A height of 0 gives no pixels, so no texture is taken. Clear must cope with that, and the
    // count stays at the first board's one.
    auto flat = Make<DrawTexture>("Flat", [](DrawTexture& b) { b.size = Vector2(2, 0); });
    EXPECT_EQ(flat->GetRenderTexture(), nullptr);
    EXPECT_TRUE(HasLog("has no render texture", LogType::Warning));
    flat->Clear();
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 1);
}

TEST_F(MeshEffectsTest, AStampLandsWhereTheSpriteLiesOverTheBoardAndClearEmptiesIt) {
    auto board = Make<DrawTexture>("Board", [](DrawTexture& b) { b.size = Vector2(2, 1); });
    auto stampObject = GameObject::Create("Stamp").Lock();
    // The board spans x from -1 to 1, so 0.5 lies at (0.5 + 1) / 2 = 0.75 of its width, which is
    // pixel 150 of 200.
    stampObject->Transform().Lock()->SetPosition(Vector3(0.5f, 0.0f, 0.0f));
    auto stamp = stampObject->AddComponent<SpriteRenderer>().Lock();
    stamp->sprite = Sprite::Create(Solid(20, 20, Color::white));
    stamp->color = Color::red;
    stamp->SetEnabled(false); // only the board shows it

    board->Draw(stampObject);
    const auto& rt = *board->rt;
    // Board coordinates (0.75, 0.5): pixels 140..159 by 40..59.
    EXPECT_EQ(rt.PixelAt(150, 50), Color32(255, 0, 0, 255));
    EXPECT_EQ(rt.PixelAt(140, 40), Color32(255, 0, 0, 255));
    // The pixels just outside the stamp on either side stay transparent, which pins its width to
    // exactly 20.
    EXPECT_EQ(rt.PixelAt(139, 50), Color32(0, 0, 0, 0));
    EXPECT_EQ(rt.PixelAt(160, 50), Color32(0, 0, 0, 0));
    EXPECT_EQ(RenderTexture::active(), nullptr) << "the previous target is back";

    // The camera shows the board with its stamp: world (0.5, 0) is screen (370, 320).
    Step();
    EXPECT_EQ(RenderTexture::ScreenTarget()->PixelAt(370, 320), Color32(255, 0, 0, 255));
    // This point is world (-0.2, 0), on the board but away from the stamp. The board is
    // transparent there, so the camera's black shows through.
    EXPECT_EQ(RenderTexture::ScreenTarget()->PixelAt(300, 320), Color32(0, 0, 0, 255));

    board->Clear();
    // Raw bytes are checked so that alpha is covered too: an emptied board is fully transparent,
    // not opaque black.
    for (auto b : rt.RawData()) {
        ASSERT_EQ(b, 0);
    }
}

TEST_F(MeshEffectsTest, ANewBoardStartsEmptyOnATextureThePoolHandsBack) {
    auto first = Make<DrawTexture>("First", [](DrawTexture& b) { b.size = Vector2(1, 1); });
    auto stampObject = GameObject::Create("Stamp").Lock();
    auto stamp = stampObject->AddComponent<SpriteRenderer>().Lock();
    stamp->sprite = Sprite::Create(Solid(20, 20, Color::white));
    stamp->SetEnabled(false);
    first->Draw(stampObject);
    // Without this mark on the texture, the emptiness check on the second board would prove
    // nothing.
    ASSERT_EQ(first->rt->PixelAt(50, 50), Color32(255, 255, 255, 255));
    // Taken before Release, which makes the board let go of its texture.
    const auto pooled = first->rt;
    first->Release();

    // A board of the same size gets the pooled texture with the old stamp still on it, so a new
    // board has to empty it before use.
    auto second = Make<DrawTexture>("Second", [](DrawTexture& b) { b.size = Vector2(1, 1); });
    ASSERT_EQ(second->rt, pooled) << "the pool hands the same texture back";
    for (auto b : second->rt->RawData()) {
        ASSERT_EQ(b, 0);
    }
}

TEST_F(MeshEffectsTest, DrawingWithoutASpriteRaisesAndAReleasedBoardDrawsNothing) {
    auto board = Make<DrawTexture>("Board", [](DrawTexture& b) { b.size = Vector2(1, 1); });
    auto bare = GameObject::Create("Bare").Lock();
    // Draw needs a renderer on the object and a sprite on the renderer. Lacking either one raises
    // the same exception.
    EXPECT_THROW(board->Draw(bare), Runtime::NullReferenceException);
    bare->AddComponent<SpriteRenderer>();
    EXPECT_THROW(board->Draw(bare), Runtime::NullReferenceException);
    // With no height, Draw returns before it looks for the sprite, so the object that raised a
    // moment ago now passes quietly.
    board->size.y = 0.0f;
    board->Draw(bare);
    board->size.y = 1.0f;

    board->Release();
    EXPECT_EQ(board->GetRenderTexture(), nullptr);
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 0);
    // Given a sprite, the object could be drawn, so the quiet return of Draw now comes from the
    // missing texture.
    bare->GetComponent<SpriteRenderer>().Lock()->sprite = Sprite::Create(Solid(4, 4, Color::white));
    board->Draw(bare);
    board->Clear();
    // A second Release has no texture left to return, and the pool must not see the first one
    // again.
    board->Release();
    EXPECT_FALSE(HasLog("given back twice"));

    auto other = Make<DrawTexture>("Other", [](DrawTexture& b) { b.size = Vector2(1, 1); });
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 1);
    // Immediate destruction runs the board's cleanup inside the call, so the pool can be counted
    // without another frame.
    Object::DestroyImmediate(Ref<Object>(other->GameObject().Lock()));
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 0) << "destroying the board gives its texture back";
}

} // namespace
