// The slice manager's registry by layer and its passes: masks, names, queued removals, clips it
// refuses, and the second manager. And the mesh renderer: texture box, coordinates, local vertices,
// one mesh at a time, its collider.
#include <gtest/gtest.h>

#include <limits>

#include "SliceScene.h"
#include "platform/engine/LayerMask.h"
#include "platform/lua/LuaEnv.h"

using namespace SliceTesting;

namespace {

class Slices : public SliceScene {};

constexpr std::int32_t kDefaultLayer = 1 << 0;

// A mesh renderer that counts the renders the slicer asks of it.
class CountingRenderer : public SliceMeshRenderer {
public:
    void Render() override {
        ++renders;
        SliceMeshRenderer::Render();
    }
    int renders = 0;
};

} // namespace

TEST_F(Slices, SlicersRegisterAtTheirStartUnderTheirLayerNameOnce) {
    Engine::LayerMask::SetLayerName(12, "Wood");
    auto wood = Sliceable(Rect(-1, -1, 1, 1), {}, {}, 12);
    auto plain = Sliceable(Rect(5, -1, 7, 1));
    EXPECT_EQ(wood->layerMask, "Wood");
    EXPECT_EQ(plain->layerMask, "Default");
    ASSERT_EQ(slices_->slicerDic["Wood"].size(), 1u);
    slices_->AddSlicer("Wood", wood);
    EXPECT_EQ(slices_->slicerDic["Wood"].size(), 1u);
    // The mask's bits choose layers; the name form takes one layer.
    EXPECT_FALSE(slices_->Slice(Rect(-2, 0, 8, 2), 0));
    EXPECT_EQ(Slicers().size(), 2u);
    EXPECT_TRUE(slices_->Slice(Rect(0, -2, 2, 2), 1 << 12));
    EXPECT_NEAR(Area(Outline(*wood)), 2.0f, 1e-5f);
    EXPECT_NEAR(Area(Outline(*plain)), 4.0f, 1e-5f);
    EXPECT_TRUE(slices_->Slice(Rect(6, -2, 8, 2), "Default"));
    EXPECT_NEAR(Area(Outline(*plain)), 2.0f, 1e-5f);
    EXPECT_FALSE(slices_->Slice(Rect(6, -2, 8, 2), "Stone"));
}

TEST_F(Slices, EverySlicerOfTheLayerIsCalledAfterATrue) {
    auto left = Sliceable(Rect(-3, -1, -1, 1));
    auto right = Sliceable(Rect(1, -1, 3, 1));
    EXPECT_TRUE(slices_->Slice(Rect(-4, 0, 4, 2), kDefaultLayer));
    EXPECT_NEAR(Area(Outline(*left)), 2.0f, 1e-5f);
    EXPECT_NEAR(Area(Outline(*right)), 2.0f, 1e-5f);
}

TEST_F(Slices, ADestroyedSlicerIsSkippedThenRemovedAfterThePass) {
    auto kept = Sliceable(Rect(-3, -1, -1, 1));
    auto gone = Sliceable(Rect(1, -1, 3, 1));
    Engine::Object::DestroyImmediate(gone->GameObject());
    ASSERT_EQ(slices_->slicerDic["Default"].size(), 2u);
    ASSERT_EQ(slices_->removeDic["Default"].size(), 1u);
    EXPECT_FALSE(slices_->Slice(Rect(1, 0, 4, 2), kDefaultLayer)); // only the destroyed one is hit
    EXPECT_EQ(slices_->slicerDic["Default"], std::vector<std::shared_ptr<Slicer2D>>{kept});
    EXPECT_TRUE(slices_->removeDic["Default"].empty());
}

TEST_F(Slices, AMaskOfSeveralUnnamedLayersSlicesTheirOneGroupOnceForEach) {
    // Layers 20 to 22 have no name: their slicers share the list of the empty name.
    std::vector<std::shared_ptr<CountingRenderer>> renderers;
    for (int layer : {20, 21}) {
        auto slicer = Sliceable(Rect(-1, -1, 1, 1), {}, {}, layer);
        EXPECT_EQ(slicer->layerMask, "");
        auto counting = slicer->GameObject()->AddComponent<CountingRenderer>().Lock();
        slicer->renderer = counting;
        renderers.push_back(counting);
    }
    ASSERT_EQ(slices_->slicerDic[""].size(), 2u);
    // A clip apart from the bodies changes nothing, but every slice redraws its body.
    EXPECT_FALSE(slices_->Slice(Rect(5, 5, 6, 6), (1 << 20) | (1 << 21) | (1 << 22)));
    for (const auto& counting : renderers)
        EXPECT_EQ(counting->renders, 3);
    EXPECT_FALSE(slices_->Slice(Rect(5, 5, 6, 6), ""));
    for (const auto& counting : renderers)
        EXPECT_EQ(counting->renders, 4);
}

TEST_F(Slices, ClipsOfFewerThanThreePointsOrNotFiniteSliceNothing) {
    auto slicer = Sliceable(Rect(-1, -1, 1, 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const PlanePolygon refused[] = {
        {},
        {{0, -2, 0}, {2, 2, 0}},
        {{0, -2, 0}, {2, -2, 0}, {nan, 2, 0}, {0, 2, 0}},
        {{0, -2, 0}, {2, -2, 0}, {2, inf, 0}, {0, 2, 0}},
    };
    for (const PlanePolygon& clip : refused) {
        EXPECT_FALSE(slices_->Slice(clip, kDefaultLayer));
        EXPECT_FALSE(slices_->Slice(clip, "Default"));
    }
    EXPECT_NEAR(Area(Outline(*slicer)), 4.0f, 1e-5f);
    EXPECT_EQ(slicer->fixtures.size(), 1u);
}

TEST_F(Slices, ClearingEmptiesTheListsAndASecondManagerIsAnError) {
    Sliceable(Rect(-1, -1, 1, 1));
    Engine::GameObject::Create("second")->AddComponent<SliceManager>();
    EXPECT_TRUE(HasLog("There is more than one SliceManager in your scene. There can be only one!"));
    slices_->ClearSlicer();
    ASSERT_EQ(slices_->slicerDic.count("Default"), 1u);
    EXPECT_TRUE(slices_->slicerDic["Default"].empty());
}

TEST_F(Slices, TheMeshLaysTheTextureOverTheBoxFixedAtCreation) {
    // A body as large as its 512 x 256 texture, at (3, 1).
    auto slicer = Sliceable(Rect(-2.56f, -1.28f, 2.56f, 1.28f), {Rect(-0.5f, -0.5f, 0.5f, 0.5f)}, {3, 1, 0});
    auto renderer = slicer->renderer.Lock();
    ASSERT_NE(renderer, nullptr);
    EXPECT_NEAR(renderer->bounds.Size().x, 5.12f, 1e-5f);
    EXPECT_NEAR(renderer->bounds.Size().y, 2.56f, 1e-5f);
    EXPECT_EQ(renderer->bounds.center, Engine::Vector3(3, 1, 0));
    auto mesh = renderer->mesh;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(slicer->GetComponent<Engine::MeshFilter>()->sharedMesh(), mesh);
    ASSERT_EQ(mesh->vertexCount(), 8);
    EXPECT_EQ(mesh->triangles().size(), 8u * 3);
    const auto& v = mesh->vertices();
    const auto& uv = mesh->uv();
    ASSERT_EQ(uv.size(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_LE(std::fabs(v[i].x), 2.56f + 1e-5f); // local, not world
        if (v[i].x < -2 && v[i].y < -1) {
            EXPECT_NEAR(uv[i].x, 0, 1e-5f);
            EXPECT_NEAR(uv[i].y, 0, 1e-5f);
        }
        if (v[i].x > 2 && v[i].y > 1) {
            EXPECT_NEAR(uv[i].x, 1, 1e-5f);
            EXPECT_NEAR(uv[i].y, 1, 1e-5f);
        }
    }
    EXPECT_NEAR(mesh->bounds().Size().x, 5.12f, 1e-4f);
    // The renderer's material draws the slicer's texture from the renderer's first frame on.
    Step();
    EXPECT_EQ(slicer->GetComponent<Engine::MeshRenderer>()->material()->mainTexture(), slicer->mainTexture);

    // The box stays where it was made: a moved body takes coordinates outside 0 to 1.
    slicer->GameObject()->Transform()->SetPosition({10, 1, 0});
    renderer->Render();
    EXPECT_TRUE(mesh->IsDestroyed()); // the previous mesh goes first
    ASSERT_NE(renderer->mesh, mesh);
    float maxU = 0;
    for (const auto& c : renderer->mesh->uv())
        maxU = std::max(maxU, c.x);
    EXPECT_GT(maxU, 1.0f);
}

TEST_F(Slices, EachRenderLeavesOneMeshAndTheColliderMirrorsTheFixtures) {
    auto slicer = Sliceable(Rect(-2, -2, 2, 2));
    auto renderer = slicer->renderer.Lock();
    auto collider = slicer->GetComponent<Engine::PolygonCollider2D>().Lock();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->isTrigger); // added, as the object had none
    std::vector<std::shared_ptr<Engine::Mesh>> meshes{renderer->mesh};
    slicer->Slice(Rect(-0.5f, -0.5f, 0.5f, 0.5f)); // renders again
    meshes.push_back(renderer->mesh);
    renderer->Render();
    meshes.push_back(renderer->mesh);
    int alive = 0;
    for (const auto& m : meshes)
        alive += !m->IsDestroyed();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(collider->pathCount(), 2);
    EXPECT_EQ(collider->GetPath(1).size(), 4u);
    // A disposed slicer renders nothing.
    slicer->disposed = true;
    const auto last = renderer->mesh;
    renderer->Render();
    EXPECT_EQ(renderer->mesh, last);
}

TEST_F(Slices, ScriptsSliceThroughTheManagerByMaskAndByName) {
    auto slicer = Sliceable(Rect(-1, -1, 1, 1));
    Lua::LuaEnv env;
    env.Global().Set("slices", slices_);
    auto r = env.DoString(R"(
        local function V(x, y, z)
            local v = CS.Vireo.Vector3()
            v.x, v.y, v.z = x, y, z
            return v
        end
        local right = { V(0, -2, 0), V(2, -2, 0), V(2, 2, 0), V(0, 2, 0) }
        local top = { V(-2, 0.5, 0), V(2, 0.5, 0), V(2, 2, 0), V(-2, 2, 0) }
        local short = { V(0, 0, 0), V(1, 1, 0) }
        return slices:Slice(right, 1), slices:Slice(top, 'Default'), slices:Slice(short, 1)
    )",
                          "slice");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(r[0].ToBoolean());
    EXPECT_TRUE(r[1].ToBoolean());
    EXPECT_FALSE(r[2].ToBoolean());
    EXPECT_NEAR(Area(Outline(*slicer)), 1.5f, 1e-5f); // the left half less the strip above 0.5
}
