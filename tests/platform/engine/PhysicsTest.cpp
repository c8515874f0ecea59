// Ray and line casts against box and sphere colliders.

#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Transform.h"
#include "support/EngineHarness.h"

using namespace Engine;

namespace {

class PhysicsTest : public Orbina::Testing::EngineTest {
protected:
    // Builds an object holding one collider of type C. The returned shared_ptr lets a test compare
    // it with hit.collider and disable it later.
    template <class C>
    std::shared_ptr<C> Add(const std::string& name, const Vector3& position, int layer = 0) {
        auto go = GameObject::Create(name).Lock();
        go->Transform().Lock()->SetPosition(position);
        go->SetLayer(layer);
        return go->AddComponent<C>().Lock();
    }
};

TEST_F(PhysicsTest, ARayHitsTheNearestColliderOnTheMaskedLayers) {
    // With the default size of one unit, the box's near face is at 5 - 0.5 = 4.5, and its normal
    // points back at the ray.
    auto box = Add<BoxCollider>("Box", Vector3(0, 0, 5));
    auto sphere = Add<SphereCollider>("Ball", Vector3(0, 0, 10), 3);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_EQ(hit.point, Vector3(0, 0, 4.5f));
    EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
    EXPECT_EQ(hit.transform(), box->Transform().Lock());

    // The mask holds only layer 3, so the box on layer 0 is passed over and the sphere's surface
    // at 10 - 0.5 = 9.5 is hit.
    ASSERT_TRUE(Physics::Raycast(Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), hit, 100, LayerMask::LayerBit(3)));
    EXPECT_EQ(hit.collider, sphere);
    EXPECT_FLOAT_EQ(hit.distance, 9.5f);
    // The limit of 9 ends the ray before 9.5.
    EXPECT_FALSE(
        Physics::Raycast(Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), hit, 9.0f, LayerMask::LayerBit(3)));
    EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), hit, 100, LayerMask::LayerBit(4)));
    EXPECT_FALSE(Physics::Raycast(Ray(Vector3(0, 0, 0), Vector3(0, 0, -1)), hit));

    // Without a mask the ray reaches the sphere on layer 3 once the nearer box is disabled.
    box->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), hit));
    EXPECT_EQ(hit.collider, sphere);
}

TEST_F(PhysicsTest, TurnedAndScaledBoxesAndCastsFromInside) {
    auto box = Add<BoxCollider>("Box", Vector3(5, 0, 0));
    // Scaling by 2 gives half sides of 1, so the turned corner lies at about 5 - 1.414 = 3.586.
    box->Transform().Lock()->SetLocalScale(Vector3(2, 2, 2));
    box->Transform().Lock()->SetEulerAngles(Vector3(0, 0, 45));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray(Vector3(0, 0, 0), Vector3(1, 0, 0)), hit));
    // A 2 x 2 square turned 45 degrees reaches sqrt(2) towards the ray.
    EXPECT_NEAR(hit.distance, 5.0f - std::sqrt(2.0f), 1e-4f);
    EXPECT_FALSE(Physics::Raycast(Ray(Vector3(5, 0, 0), Vector3(1, 0, 0)), hit)) << "starts inside";
}

TEST_F(PhysicsTest, ALinecastStopsAtItsEndAndFillsTheHit) {
    Add<SphereCollider>("Ball", Vector3(0, 5, 0));
    RaycastHit hit;
    // The ball's surface starts at y = 4.5: a line ending at 4 falls short, one ending at 6
    // crosses it.
    EXPECT_FALSE(Physics::Linecast(Vector3(0, 0, 0), Vector3(0, 4, 0), hit));
    ASSERT_TRUE(Physics::Linecast(Vector3(0, 0, 0), Vector3(0, 6, 0), hit));
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_EQ(hit.normal, Vector3(0, -1, 0));
    // A line of no length has no direction and must report a miss.
    EXPECT_FALSE(Physics::Linecast(Vector3(0, 0, 0), Vector3(0, 0, 0), hit));
}

} // namespace
