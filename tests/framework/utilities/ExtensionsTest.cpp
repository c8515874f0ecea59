// Transform, rectangle and object extensions and the canvas utilities over small engine scenes.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "framework/utilities/GameUtility.h"
#include "framework/utilities/ObjectExtension.h"
#include "framework/utilities/RectTransformExtension.h"
#include "framework/utilities/SpriteExtension.h"
#include "framework/utilities/TransformExtension.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Collider2D.h"
#include "support/EngineHarness.h"

namespace {

using Orbina::Framework::GameUtility;
using Orbina::Framework::ObjectExtension;
using Orbina::Framework::RectTransformExtension;
using Orbina::Framework::TransformExtension;
using T = TransformExtension;

// Exercises the transform, rectangle, canvas and sprite helpers and compares results with values
// worked out by hand. The scene tests build small trees with Make, which parents without keeping
// the world position, and read them back through the engine's own accessors. Canvas lookups depend
// on every canvas present, so those tests add canvases one at a time and repeat the query after
// each change. The sprite tests further down need no scene and use small fan-shaped meshes
// instead.
class ExtensionsTest : public Orbina::Testing::EngineTest {
protected:
    static std::shared_ptr<Engine::GameObject>
    Make(const std::string& name, const std::shared_ptr<Engine::GameObject>& parent = nullptr) {
        auto go = Engine::GameObject::Create(name).Lock();
        if (parent)
            go->Transform()->SetParent(parent->Transform(), false);
        return go;
    }
    static std::shared_ptr<Engine::Transform> Tf(const std::shared_ptr<Engine::GameObject>& go) {
        return go->Transform().Lock();
    }
};

TEST_F(ExtensionsTest, HierarchyPlacesPathsAndComparisons) {
    auto root = Make("Root");
    auto a = Make("A", root);
    Make("B", root);
    auto c = Make("C", root);
    auto grandchild = Make("G", a);
    // A transform without a parent has no index and gives -1. C is the third child, so index 2.
    EXPECT_EQ(T::IndexInParent(Tf(root)), -1);
    EXPECT_EQ(T::IndexInParent(Tf(c)), 2);
    EXPECT_EQ(T::GetPath(Tf(root)), "Root");
    EXPECT_EQ(T::GetPath(Tf(grandchild)), "Root/A/G");
    // The two compared transforms may have different names; what is compared lies below them.
    EXPECT_TRUE(T::EqualsInHierarchy(Tf(Make("leaf1")), Tf(Make("leaf2"))));
    auto copy = Make("Copy");
    auto ca = Make("A", copy);
    Make("B", copy);
    Make("C", copy);
    // The comparison goes deeper than the direct children: A, B and C match, but only one A has a
    // G under it.
    EXPECT_FALSE(T::EqualsInHierarchy(Tf(root), Tf(copy))); // A has a child in one only
    Make("G", ca);
    EXPECT_TRUE(T::EqualsInHierarchy(Tf(root), Tf(copy)));
    c->SetActive(false);
    // Counts direct children that are active: A and B, not C, and not the grandchild.
    EXPECT_EQ(T::GetActiveChildCount(Tf(root)), 2);
    T::SetActiveInChildren(Tf(root), true);
    EXPECT_EQ(T::GetActiveChildCount(Tf(root)), 3);
    root->SetLayer(3);
    // All descendants change, including the grandchild, but the starting transform keeps its own
    // layer.
    T::SetChildrenLayer(Tf(root), nullptr, 5);
    EXPECT_EQ(root->Layer(), 3);
    EXPECT_EQ(a->Layer(), 5);
    EXPECT_EQ(grandchild->Layer(), 5);
    T::DestroyChildren(Tf(root));
    // Destruction waits for the end of the frame, so the count stays at 3 until the step.
    EXPECT_EQ(Tf(root)->ChildCount(), 3); // at the end of the frame
    Step();
    EXPECT_EQ(Tf(root)->ChildCount(), 0);
    // The shared pointer is still set, but the engine object behind it is destroyed, and IsNull
    // reports that as null too.
    EXPECT_TRUE(ObjectExtension::IsNull(a));
    EXPECT_TRUE(ObjectExtension::IsNull(nullptr));
    EXPECT_FALSE(ObjectExtension::IsNull(root));
    EXPECT_THROW(T::GetPath(nullptr), Runtime::NullReferenceException);
}

TEST_F(ExtensionsTest, PositionAnglesAndScaleComponents) {
    auto parent = Make("P");
    // The parent's offset of 10 makes world and local x differ, so the test can tell which space a
    // setter works in.
    Tf(parent)->SetPosition(Engine::Vector3(10, 0, 0));
    auto go = Make("X", parent);
    auto t = Tf(go);
    // World space: x = 1 under a parent at 10 becomes a local x of -9.
    T::SetX(t, 1);
    T::SetY(t, 2);
    T::SetZ(t, 3);
    EXPECT_EQ(t->Position(), Engine::Vector3(1, 2, 3));
    EXPECT_EQ(t->LocalPosition(), Engine::Vector3(-9, 2, 3));
    // The vector's unused component is ignored: z stays 3, not 7. With SetXZ below, y stays 6 in
    // the same way.
    T::SetXY(t, Engine::Vector3(5, 6, 7));
    EXPECT_EQ(t->Position(), Engine::Vector3(5, 6, 3));
    T::SetXZ(t, Engine::Vector3(8, 9, 10));
    EXPECT_EQ(t->Position(), Engine::Vector3(8, 6, 10));
    T::SetLocalX(t, 0);
    // Local 0 lands on the parent's world x of 10.
    EXPECT_EQ(t->Position().x, 10.0f);
    T::SetLocalAngleZ(t, 90);
    EXPECT_NEAR(t->LocalEulerAngles().z, 90.0f, 1e-3f);
    T::SetLocalScaleY(t, 2);
    EXPECT_EQ(t->LocalScale(), Engine::Vector3(1, 2, 1));
}

TEST_F(ExtensionsTest, ComponentsByTypeAndName) {
    auto root = Make("Root");
    auto hidden = Make("Target", root);
    hidden->AddComponent<Engine::BoxCollider2D>();
    hidden->SetActive(false);
    auto other = Make("Other", root);
    other->AddComponent<Engine::CircleCollider2D>();
    // The base type is asked for, while the objects carry a box and a circle, so derived
    // components have to match as well.
    const std::type_index collider = typeid(Engine::Collider2D);
    // The plain search passes over inactive objects, and Target is inactive. Only the IncludeAll
    // form finds it.
    EXPECT_FALSE(T::GetComponentInChildrenWithName(Tf(root), collider, "Target"));
    EXPECT_EQ(T::GetComponentInChildrenWithNameIncludeAll(Tf(root), collider, "Target").get(),
              hidden->GetComponent<Engine::BoxCollider2D>().Get());
    // The flag includes inactive children: false finds just the circle on Other, true finds both.
    EXPECT_EQ(T::GetComponentsInFirstHierarchyChildren(Tf(root), collider, false).size(), 1u);
    EXPECT_EQ(T::GetComponentsInFirstHierarchyChildren(Tf(root), collider, true).size(), 2u);
    EXPECT_TRUE(T::GetComponentsInFirstHierarchyChildren(Tf(root), typeid(Engine::Camera), true).empty());
}

TEST_F(ExtensionsTest, RectangleEdgesSizesAndScreenRect) {
    Engine::Screen::SetResolution(801, 600);
    auto canvasObject = Make("Canvas");
    canvasObject->AddComponent<Engine::Canvas>();
    canvasObject->AddComponent<Engine::RectTransform>().Lock()->sizeDelta = Engine::Vector2(801, 600);
    auto panel = Make("Panel", canvasObject);
    auto rect = panel->AddComponent<Engine::RectTransform>().Lock();
    rect->sizeDelta = Engine::Vector2(100, 50);
    // The right margin is stored negated, as an inward distance from the anchor. The panel runs
    // from -50 to 50 at first, so this moves its right edge to -10.
    RectTransformExtension::SetRight(rect, 10);
    EXPECT_EQ(rect->offsetMax().x, -10.0f);
    // The left margin is stored with its sign unchanged. The other edge stays where it is, so the
    // width becomes -10 - (-60) = 50.
    RectTransformExtension::SetLeft(rect, -60);
    EXPECT_EQ(rect->offsetMin().x, -60.0f);
    EXPECT_EQ(rect->sizeDelta.x, 50.0f);
    // The vertical edges follow the same rule: top 5 gives -5, bottom -25 stays -25, leaving a
    // height of 20.
    RectTransformExtension::SetTop(rect, 5);
    RectTransformExtension::SetBottom(rect, -25);
    EXPECT_EQ(rect->offsetMax().y, -5.0f);
    EXPECT_EQ(rect->offsetMin().y, -25.0f);
    RectTransformExtension::SetWidth(rect, 40);
    RectTransformExtension::SetHeight(rect, 20);
    // Brings the panel back to the centre, since the edge setters have shifted it.
    RectTransformExtension::SetAnchoredX(rect, 0);
    RectTransformExtension::SetAnchoredY(rect, 0);
    // The panel's centre on the canvas centre: x = 0 + 400 (801 halved as a whole) - 20.
    Tf(canvasObject)->SetPosition(Engine::Vector3(0, 0, 0));
    const Engine::Rect screen = RectTransformExtension::GetScreenRect(rect);
    // Vertically, 600 / 2 = 300 less half the height of 20 gives 290.
    EXPECT_EQ(screen, Engine::Rect(380, 290, 40, 20));
    auto copy = Make("Copy", canvasObject)->AddComponent<Engine::RectTransform>().Lock();
    RectTransformExtension::CopyFrom(copy, rect);
    EXPECT_EQ(copy->sizeDelta, rect->sizeDelta);
    EXPECT_EQ(copy->anchoredPosition(), rect->anchoredPosition());
    // The conversion needs a canvas above the rectangle, and this one has no parent.
    EXPECT_THROW(
        RectTransformExtension::GetScreenRect(Make("Loose")->AddComponent<Engine::RectTransform>().Lock()),
        Runtime::NullReferenceException);
}

TEST_F(ExtensionsTest, TheRootCanvasPrefersOverlayThenTheDeepestCamera) {
    EXPECT_FALSE(GameUtility::GetRootCanvas());
    // With no canvas at all the result is the smallest int, so adding 1 to it remains a valid
    // order.
    EXPECT_EQ(GameUtility::GetMaxCanvasSortingOrder(), INT_MIN);
    auto cameraObject = Make("Camera");
    auto camera = cameraObject->AddComponent<Engine::Camera>().Lock();
    camera->depth = 10;
    auto byCamera = Make("CameraCanvas")->AddComponent<Engine::Canvas>().Lock();
    byCamera->renderMode = Engine::RenderMode::ScreenSpaceCamera;
    byCamera->worldCamera = camera;
    EXPECT_EQ(GameUtility::GetRootCanvas(), byCamera);
    auto overlay = Make("Overlay")->AddComponent<Engine::Canvas>().Lock();
    // An overlay canvas wins over a camera canvas whatever the camera's depth, here 10 against an
    // order of 0.
    EXPECT_EQ(GameUtility::GetRootCanvas(), overlay);
    // A higher overlay nested under another canvas is no root canvas.
    auto nested = Make("Nested", overlay->GameObject().Lock())->AddComponent<Engine::Canvas>().Lock();
    nested->sortingOrder = 50;
    EXPECT_EQ(GameUtility::GetRootCanvas(), overlay);
    auto second = Make("Second")->AddComponent<Engine::Canvas>().Lock();
    second->sortingOrder = 3;
    EXPECT_EQ(GameUtility::GetRootCanvas(), second);
    // Disabled canvases are left out of the search, so the choice falls back to the first overlay.
    second->SetEnabled(false);
    EXPECT_EQ(GameUtility::GetRootCanvas(), overlay);
    // The maximum counts nested canvases too, unlike the root search: 50 comes from the canvas
    // that was just rejected as root.
    EXPECT_EQ(GameUtility::GetMaxCanvasSortingOrder(), 50);
}

TEST_F(ExtensionsTest, TiesGoToTheRootCanvasFoundFirstAndACameraCanvasNeedsItsCamera) {
    // Each canvas made here is a root object of its own, so all of them can be candidates.
    auto cameraCanvas = [&](const std::string& name, const std::shared_ptr<Engine::Camera>& camera) {
        auto canvas = Make(name)->AddComponent<Engine::Canvas>().Lock();
        canvas->renderMode = Engine::RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = camera;
        return canvas;
    };
    auto cameraAt = [&](const std::string& name, float depth) {
        auto camera = Make(name)->AddComponent<Engine::Camera>().Lock();
        camera->depth = depth;
        return camera;
    };
    // In camera mode a canvas without a camera does not qualify, so the result is still empty.
    cameraCanvas("NoCamera", nullptr);
    EXPECT_FALSE(GameUtility::GetRootCanvas());
    auto shallow = cameraCanvas("Shallow", cameraAt("Near", 3));
    EXPECT_EQ(GameUtility::GetRootCanvas(), shallow);
    auto deep = cameraCanvas("Deep", cameraAt("Far", 10));
    cameraCanvas("AlsoDeep", cameraAt("AlsoFar", 10));
    // Both cameras have depth 10. The later canvas does not replace the earlier one on a tie.
    EXPECT_EQ(GameUtility::GetRootCanvas(), deep);
    auto first = Make("FirstOverlay")->AddComponent<Engine::Canvas>().Lock();
    first->sortingOrder = 2;
    Make("SecondOverlay")->AddComponent<Engine::Canvas>().Lock()->sortingOrder = 2;
    // Equal sorting orders among overlays are settled the same way, in favour of the one found
    // first.
    EXPECT_EQ(GameUtility::GetRootCanvas(), first);
}

TEST_F(ExtensionsTest, AMaxSortingOrderCanvasGoesAboveEveryOtherAndReceivesUiInput) {
    auto low = Make("Low")->AddComponent<Engine::Canvas>().Lock();
    // A negative order shows the effect of the new canvas: going by this one alone, the result
    // would be -4 rather than 1.
    low->sortingOrder = -5;
    auto toast = Make("Toast");
    auto raycaster = GameUtility::AddMaxSortingOrderCanvas(toast);
    ASSERT_TRUE(raycaster);
    auto canvas = toast->GetComponent<Engine::Canvas>().Lock();
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 1); // counted with its own new canvas at 0
    low->sortingOrder = 7;
    // The highest order is now 7, ahead of the first toast's 1, so the new canvas gets 7 + 1 = 8.
    auto second = GameUtility::AddMaxSortingOrderCanvas(Make("Toast2"));
    EXPECT_EQ(second->GetComponent<Engine::Canvas>()->sortingOrder, 8);
}

} // namespace

namespace {

using Engine::Vector2;
using Engine::Vector3;
using Engine::Vector4;
using Orbina::Framework::SpriteExtension;

// A sprite of 10 x 10 pixels whose mesh is a fan of `vertices` vertices around its centre.
std::shared_ptr<Engine::Sprite> FanSprite(int vertices) {
    auto sprite = Engine::Sprite::Create(std::make_shared<Engine::Texture2D>(10, 10));
    std::vector<Vector2> points{Vector2(5, 5)};
    std::vector<int> triangles;
    for (int i = 1; i < vertices; ++i) {
        points.emplace_back(static_cast<float>(i % 2 == 0 ? 10 : 0), static_cast<float>(i));
        // A triangle needs the centre and two rim points, so the first rim point adds none. Five
        // vertices give (0,1,2), (0,2,3) and (0,3,4); two vertices give no triangle at all.
        if (i > 1) {
            triangles.insert(triangles.end(), {0, i - 1, i});
        }
    }
    sprite->OverrideGeometry(points, triangles);
    return sprite;
}

TEST(SpriteExtensionTest, BlendWeightsRepeatTheReferenceOverTheTargetsVertices) {
    // Five vertices against two is deliberate: the target is not a multiple of the reference, so
    // the last repeat is cut off after its first weight.
    auto target = FanSprite(5);
    auto reference = FanSprite(2);
    const Vector4 first(1, 0, 0, 0);
    const Vector4 second(0.5f, 0.5f, 0, 0);
    reference->SetVertexBlendWeights({first, second});
    SpriteExtension::InjectVertexBlendWeights(target, reference);
    EXPECT_EQ(target->GetVertexBlendWeights(), (std::vector<Vector4>{first, second, first, second, first}));
    // The bone-weight form and attribute 12 do the same.
    auto other = FanSprite(3);
    SpriteExtension::InjectBoneWeights(other, reference);
    EXPECT_EQ(other->GetVertexBlendWeights(), (std::vector<Vector4>{first, second, first}));
    auto third = FanSprite(3);
    SpriteExtension::InjectBoneVertexProperty(third, reference, 12);
    EXPECT_EQ(third->GetVertexBlendWeights(), other->GetVertexBlendWeights());
    // Nothing to repeat: refused, and the target keeps what it had.
    EXPECT_THROW(SpriteExtension::InjectVertexBlendWeights(target, FanSprite(3)),
                 Runtime::InvalidOperationException);
    // The refusal comes before anything is written, so the five weights from the first injection
    // are still there.
    EXPECT_EQ(target->GetVertexBlendWeights().size(), 5u);
    EXPECT_THROW(SpriteExtension::InjectBoneWeights(nullptr, reference), Runtime::NullReferenceException);
}

TEST(SpriteExtensionTest, AttributeNumbersCopyPositionsTangentsOrNothing) {
    struct Case {
        int attribute;
        bool positions;
        bool tangents;
    };
    // Positions are copied for 0 and also for numbers outside the known range, such as 99 and -1.
    // Number 2 copies tangents, and 1, 3 and 13 change neither.
    for (const Case& c :
         {Case{0, true, false}, Case{99, true, false}, Case{-1, true, false}, Case{2, false, true},
          Case{1, false, false}, Case{3, false, false}, Case{13, false, false}}) {
        // New sprites for each case, so a copy made by one attribute cannot be mistaken for the
        // effect of the next.
        auto target = FanSprite(4);
        auto reference = FanSprite(4);
        auto moved = reference->GetVertexPositions();
        for (auto& p : moved) {
            // Shifted along z, so copied positions can be told apart from the target's own, which
            // would otherwise be identical.
            p += Vector3(0, 0, 2);
        }
        reference->SetVertexPositions(moved);
        reference->SetVertexTangents(std::vector<Vector4>(4, Vector4(0, 1, 0, 1)));
        const auto before = target->GetVertexPositions();
        SpriteExtension::InjectBoneVertexProperty(target, reference, c.attribute);
        EXPECT_EQ(target->GetVertexPositions(), c.positions ? moved : before) << c.attribute;
        // The target starts without tangents, so the count alone tells whether they were copied: 4
        // or 0.
        EXPECT_EQ(target->GetVertexTangents().size(), c.tangents ? 4u : 0u) << c.attribute;
    }
    // Positions only fit a target of as many vertices.
    EXPECT_THROW(SpriteExtension::InjectBoneVertexProperty(FanSprite(3), FanSprite(4), 0),
                 Runtime::ArgumentException);
}

} // namespace
