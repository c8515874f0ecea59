/*
 * Checks the transform hierarchy: conversion between local and world space, reparenting, sibling
 * order, and movement and rotation helpers. Tests build small trees through Make, set local or
 * world values, and compare results with hand-computed vectors within a tolerance. The same parent
 * links also decide an object's scene order and whether it counts as active, so the later tests
 * cover those effects as well.
 */
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "support/EngineHarness.h"

namespace EngineTests {
namespace {

using namespace Engine;

class TransformTest : public Orbina::Testing::EngineTest {
protected:
    // Parents with the keep-world flag off, so the new transform's local values stay at their
    // defaults whatever the parent's placement. With it on, a parent scaled by 2 would leave the
    // child with a local scale of 0.5.
    static Ref<Transform> Make(const char* name, const Ref<Transform>& parent = nullptr) {
        auto t = GameObject::Create(name)->Transform();
        if (parent) {
            t->SetParent(parent, false);
        }
        return t;
    }
};

// Compares per component, since chained rotations and scales pick up float rounding. Callers widen
// eps where more error builds up, as with the inverse matrix and Euler angles.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(TransformTest, WorldAndLocalRoundTripThroughRotatedScaledParents) {
    auto root = Make("root");
    root->SetLocalPosition(Vector3(1, 2, 3));
    root->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    root->SetLocalScale(Vector3(2, 2, 2));
    auto mid = Make("mid", root);
    mid->SetLocalPosition(Vector3(0, 1, 0));
    mid->SetLocalRotation(Quaternion::Euler(30, 0, 45));
    mid->SetLocalScale(Vector3(1, 3, 0.5f));
    auto leaf = Make("leaf", mid);
    leaf->SetLocalPosition(Vector3(1, 0, 0));

    // root maps (1,0,0)->(0,0,-2) relative to it (90 degrees about Y, scale 2); mid is 2 units up.
    ExpectNear(mid->Position(), Vector3(1, 4, 3));
    // Adding root's position (1, 2, 3) to the offset (0, 0, -2) gives (1, 2, 1).
    ExpectNear(root->TransformPoint(Vector3(1, 0, 0)), Vector3(1, 2, 1));

    // The round trips must hold through mid's uneven scale of 1, 3 and 0.5, and the matrices must
    // agree with the point methods.
    const Vector3 points[] = {Vector3(0, 0, 0), Vector3(1, -2, 5), Vector3(-3, 0.5f, 2)};
    for (const auto& p : points) {
        ExpectNear(leaf->InverseTransformPoint(leaf->TransformPoint(p)), p);
        ExpectNear(leaf->TransformVector(leaf->InverseTransformVector(p)), p);
        ExpectNear(leaf->InverseTransformDirection(leaf->TransformDirection(p)), p);
        ExpectNear(leaf->LocalToWorldMatrix().MultiplyPoint3x4(p), leaf->TransformPoint(p));
        ExpectNear(leaf->WorldToLocalMatrix().MultiplyPoint3x4(leaf->TransformPoint(p)), p, 1e-3f);
    }

    Vector3 world(5, -1, 2);
    // Setting a world position has to be turned back through both parents into a local one, so
    // reading it again tests the inverse path.
    leaf->SetPosition(world);
    ExpectNear(leaf->Position(), world);
    Quaternion q = Quaternion::Euler(10, 20, 30);
    leaf->SetRotation(q);
    EXPECT_TRUE(leaf->Rotation() == q);
    ExpectNear(leaf->EulerAngles(), Vector3(10, 20, 30), 1e-2f);
    ExpectNear(leaf->Forward(), q * Vector3::forward);
}

TEST_F(TransformTest, LossyScaleMultipliesAlignedScales) {
    auto root = Make("root");
    root->SetLocalScale(Vector3(2, 3, 4));
    auto child = Make("child", root);
    child->SetLocalScale(Vector3(0.5f, 2, -1));
    // With no rotation in the chain the scales multiply per axis: 2 * 0.5 = 1, 3 * 2 = 6 and 4 *
    // -1 = -4, so the sign survives.
    ExpectNear(child->LossyScale(), Vector3(1, 6, -4));
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOrLocalValues) {
    auto parent = Make("parent");
    parent->SetPosition(Vector3(10, 0, 0));
    parent->SetRotation(Quaternion::Euler(0, 0, 90));
    parent->SetLocalScale(Vector3(2, 2, 2));

    auto keepsWorld = Make("world");
    keepsWorld->SetPosition(Vector3(1, 1, 0));
    // To stay at (1, 1, 0) with world scale 1, the child's local values must change: its local
    // scale becomes 0.5 to cancel the parent's 2.
    keepsWorld->SetParent(parent, true);
    ExpectNear(keepsWorld->Position(), Vector3(1, 1, 0));
    ExpectNear(keepsWorld->LossyScale(), Vector3(1, 1, 1));
    EXPECT_TRUE(keepsWorld->Rotation() == Quaternion::identity);

    auto keepsLocal = Make("local");
    keepsLocal->SetPosition(Vector3(1, 0, 0));
    keepsLocal->SetParent(parent, false);
    ExpectNear(keepsLocal->LocalPosition(), Vector3(1, 0, 0));
    // The unchanged local (1, 0, 0) is scaled to (2, 0, 0), turned 90 degrees about Z to (0, 2,
    // 0), then moved by the parent's 10 along X.
    ExpectNear(keepsLocal->Position(), Vector3(10, 2, 0));

    keepsLocal->SetParent(nullptr, true);
    EXPECT_FALSE(keepsLocal->Parent());
    ExpectNear(keepsLocal->Position(), Vector3(10, 2, 0));
    EXPECT_TRUE(keepsLocal->GameObject()->Scene() == parent->GameObject()->Scene());
}

// A parent that is the transform itself or one of its descendants is rejected with a logged error,
// not an exception, and the old parent link stays as it was.
TEST_F(TransformTest, ParentCycleIsRefused) {
    auto a = Make("a");
    auto b = Make("b", a);
    a->SetParent(b);
    EXPECT_FALSE(a->Parent());
    a->SetParent(a);
    EXPECT_FALSE(a->Parent());
    EXPECT_TRUE(HasLog("a child of itself", LogType::Error));
}

TEST_F(TransformTest, SiblingOrderFindAndDetach) {
    auto root = Make("root");
    auto a = Make("a", root);
    auto b = Make("b", root);
    auto c = Make("c", root);
    auto deep = Make("deep", b);
    EXPECT_EQ(root->ChildCount(), 3);
    EXPECT_EQ(c->GetSiblingIndex(), 2);

    // The order goes from a, b, c to c, a, b, then to c, b, a. Out-of-range indices are clamped:
    // 99 puts b last, giving c, a, b, and -5 puts it first, giving b, c, a.
    c->SetAsFirstSibling();
    EXPECT_TRUE(root->GetChild(0) == c);
    EXPECT_TRUE(root->GetChild(1) == a);
    a->SetAsLastSibling();
    EXPECT_TRUE(root->GetChild(2) == a);
    b->SetSiblingIndex(99);
    EXPECT_EQ(b->GetSiblingIndex(), 2);
    b->SetSiblingIndex(-5);
    EXPECT_EQ(b->GetSiblingIndex(), 0);
    EXPECT_THROW(root->GetChild(3), Runtime::ArgumentOutOfRangeException);

    // Find must still reach through an inactive child. It follows a slash-separated path from
    // direct children, so "deep" alone finds nothing.
    b->GameObject()->SetActive(false);
    EXPECT_TRUE(root->Find("b/deep") == deep);
    EXPECT_TRUE(root->Find("a") == a);
    EXPECT_FALSE(root->Find("deep"));
    EXPECT_FALSE(root->Find("b/x"));
    EXPECT_TRUE(deep->Root() == root);

    root->SetPosition(Vector3(0, 5, 0));
    // Detaching keeps world positions, so a stays at (0, 5, 0), and it cuts only the direct links:
    // deep remains under b.
    root->DetachChildren();
    EXPECT_EQ(root->ChildCount(), 0);
    EXPECT_FALSE(a->Parent());
    ExpectNear(a->Position(), Vector3(0, 5, 0));
    EXPECT_TRUE(deep->Parent() == b);
}

TEST_F(TransformTest, RootSiblingOrderFollowsTheScene) {
    auto a = Make("a");
    auto b = Make("b");
    // The indices are compared with each other rather than with fixed numbers, so other roots in
    // the scene don't matter.
    EXPECT_EQ(b->GetSiblingIndex(), a->GetSiblingIndex() + 1);
    b->SetAsFirstSibling();
    auto roots = a->GameObject()->Scene().GetRootGameObjects();
    ASSERT_GE(roots.size(), 2u);
    EXPECT_TRUE(roots[0] == b->GameObject());
}

TEST_F(TransformTest, TranslateRotateAndLookAt) {
    auto t = Make("t");
    t->SetRotation(Quaternion::Euler(0, 90, 0));
    // Without a space argument the move follows the transform's own axes: after the 90 degree
    // turn, its forward is world X.
    t->Translate(Vector3(0, 0, 1));
    ExpectNear(t->Position(), Vector3(1, 0, 0));
    t->Translate(Vector3(0, 0, 1), Space::World);
    ExpectNear(t->Position(), Vector3(1, 0, 1));

    t->SetRotation(Quaternion::identity);
    t->Rotate(Vector3(0, 90, 0));
    ExpectNear(t->Forward(), Vector3(1, 0, 0));
    // World space matters here: about world X, up turns to (0, 0, 1), whereas the transform's own
    // X axis now points along -Z and would turn up to (1, 0, 0).
    t->Rotate(Vector3(1, 0, 0), 90, Space::World);
    ExpectNear(t->Up(), Vector3(0, 0, 1));

    t->SetPosition(Vector3::zero);
    t->LookAt(Vector3(0, 0, -5));
    ExpectNear(t->Forward(), Vector3(0, 0, -1));
    ExpectNear(t->Up(), Vector3(0, 1, 0));
    Quaternion before = t->Rotation();
    // The target equals the transform's own position, so there is no direction to face and the
    // rotation is kept.
    t->LookAt(Vector3::zero);
    EXPECT_TRUE(t->Rotation() == before);
}

// The child's own active flag is never touched; ActiveInHierarchy changes with the parent alone
// and recovers once the child is a root again.
TEST_F(TransformTest, ActivityFollowsReparenting) {
    auto inactive = Make("inactive");
    inactive->GameObject()->SetActive(false);
    auto child = Make("child");
    EXPECT_TRUE(child->GameObject()->ActiveInHierarchy());
    child->SetParent(inactive);
    EXPECT_FALSE(child->GameObject()->ActiveInHierarchy());
    child->SetParent(nullptr);
    EXPECT_TRUE(child->GameObject()->ActiveInHierarchy());
}

} // namespace
} // namespace EngineTests
