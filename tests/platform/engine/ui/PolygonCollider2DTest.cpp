// The polygon collider's paths, and its world bounds and point test through the whole transform.
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Collider2D.h"
#include "platform/runtime/Exceptions.h"
#include "support/EngineHarness.h"

using Engine::Vector2;

TEST(PolygonCollider2D, KeepsPathsByIndex) {
    Orbina::Testing::EngineHarness engine;
    auto collider = Engine::GameObject::Create("c")->AddComponent<Engine::PolygonCollider2D>().Lock();
    // A new collider already has one path, which is empty, so index 0 can be read at once.
    EXPECT_EQ(collider->pathCount(), 1);
    EXPECT_TRUE(collider->GetPath(0).empty());
    collider->SetpathCount(3);
    collider->SetPath(2, {{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(collider->GetPath(2).size(), 3u);
    EXPECT_EQ(collider->GetTotalPointCount(), 3);
    // With three paths the valid indices are 0 to 2; an index equal to the count is refused, as
    // are negative ones.
    EXPECT_THROW(collider->SetPath(3, {}), Runtime::ArgumentOutOfRangeException);
    EXPECT_THROW(collider->GetPath(-1), Runtime::ArgumentOutOfRangeException);
    EXPECT_THROW(collider->SetpathCount(-1), Runtime::ArgumentOutOfRangeException);
    // Shrinking drops path 2, the only one that had points, so the total falls from 3 to 0.
    collider->SetpathCount(2);
    EXPECT_EQ(collider->GetTotalPointCount(), 0);
    // Setting the points directly replaces the whole set of paths: the count goes from 2 to 1.
    collider->SetPoints({{0, 0}, {1, 0}, {0, 1}});
    EXPECT_EQ(collider->pathCount(), 1);
    EXPECT_EQ(collider->points().size(), 3u);
}

TEST(PolygonCollider2D, BoundsAndPointsFollowTheTransformAndHoles) {
    Orbina::Testing::EngineHarness engine;
    auto object = Engine::GameObject::Create("c").Lock();
    object->Transform()->SetPosition({10, 0, 2});
    object->Transform()->SetLocalEulerAngles({0, 0, 90});
    object->Transform()->SetLocalScale({2, 1, 1});
    auto collider = object->AddComponent<Engine::PolygonCollider2D>().Lock();
    collider->offset = {1, 0};
    collider->SetpathCount(2);
    collider->SetPath(0, {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
    // The quarter turn takes local y to negative world x, so y from -2 to 2 around position 10
    // gives world x from 8 to 12.
    collider->SetPath(1, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}});
    // Local x from -1 to 3 (offset), scaled by 2 to -2..6, turned a quarter: world y from -2 to 6.
    const Engine::Bounds b = collider->bounds();
    EXPECT_NEAR(b.Min().x, 8, 1e-5f);
    EXPECT_NEAR(b.Max().x, 12, 1e-5f);
    EXPECT_NEAR(b.Min().y, -2, 1e-5f);
    EXPECT_NEAR(b.Max().y, 6, 1e-5f);
    EXPECT_EQ(b.center.z, 2.0f);
    // Traced back: (9.5, 5) less the position is (-0.5, 5), turned back (5, 0.5), unscaled (2.5,
    // 0.5), less the offset (1.5, 0.5). That is outside the hole's 1 and inside the outline's 2.
    // In the same way (10, 2) becomes (0, 0), and (13, 2) gets a y of -3.
    EXPECT_TRUE(collider->OverlapPoint({9.5f, 5})); // between outline and hole
    EXPECT_FALSE(collider->OverlapPoint({10, 2}));  // in the hole
    EXPECT_FALSE(collider->OverlapPoint({13, 2}));  // outside
}

TEST(PolygonCollider2D, CreatesAWorldSpaceMeshOfItsRegion) {
    Orbina::Testing::EngineHarness engine;
    auto object = Engine::GameObject::Create("c").Lock();
    object->Transform()->SetPosition({5, 1, 3});
    auto collider = object->AddComponent<Engine::PolygonCollider2D>().Lock();
    collider->SetpathCount(2);
    collider->SetPath(0, {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
    collider->SetPath(1, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}});
    const auto mesh = collider->CreateMesh(false, false);
    ASSERT_EQ(mesh->vertexCount(), 8);
    EXPECT_EQ(mesh->triangles().size(), 8u * 3); // 8 points and one hole: 8 triangles
    for (const Engine::Vector3& v : mesh->vertices()) {
        // The mesh is flat at z 0 although the object is at z 3, while x does follow the position:
        // 5 plus or minus 2.
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_GE(v.x, 3.0f);
        EXPECT_LE(v.x, 7.0f);
    }
    double area = 0;
    const auto& t = mesh->triangles();
    const auto& p = mesh->vertices();
    // The areas are signed, so a clockwise triangle would lower the sum. The expected 12 is the
    // outline's 16 less the hole's 4.
    for (std::size_t k = 0; k < t.size(); k += 3)
        area += ((p[t[k + 1]].x - p[t[k]].x) * (p[t[k + 2]].y - p[t[k]].y) -
                 (p[t[k + 1]].y - p[t[k]].y) * (p[t[k + 2]].x - p[t[k]].x)) /
                2;
    EXPECT_NEAR(area, 12.0, 1e-5);
}
