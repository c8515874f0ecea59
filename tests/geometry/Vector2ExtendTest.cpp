/*
 * Checks that Vector2Extend::ToWorld and ToLocal undo each other on a rotated, unevenly scaled
 * child of a moved parent.
 */
#include <gtest/gtest.h>

#include "geometry/Vector2Extend.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Quaternion.h"
#include "support/EngineHarness.h"

namespace {

using Engine::Vector2;
using Engine::Vector3;
using Orbina::Modules::External::MathLib::Vector2Extend;

class Vector2ExtendTest : public Orbina::Testing::EngineTest {};

TEST_F(Vector2ExtendTest, MapsPointsThroughPositionRotationAndScaleAndBack) {
    auto parent = Engine::GameObject::Create("parent");
    parent->Transform()->SetPosition(Vector3(10, 0, 5));
    auto body = Engine::GameObject::Create("body");
    body->Transform()->SetParent(parent->Transform(), false);
    body->Transform()->SetLocalPosition(Vector3(3, 4, 0));
    body->Transform()->SetLocalRotation(Engine::Quaternion::Euler(Vector3(0, 0, 90)));
    // Unequal factors reveal the order of the steps: (1, 0) scales to (2, 0), turns to (0, 2) and
    // lands on (13, 6). Turning first would scale (0, 1) to (0, 3) and end at (13, 7).
    body->Transform()->SetLocalScale(Vector3(2, 3, 1));
    const Engine::Transform& tf = *body->Transform();

    struct Case {
        Vector2 local;
        Vector2 world;
    };
    // Scale (2, 3), then a quarter turn counter-clockwise, then (3, 4) and the parent's (10, 0).
    const Case cases[] = {
        {{0, 0}, {13, 4}},
        {{1, 0}, {13, 6}},
        {{0, 1}, {10, 4}},
        {{-0.5f, 2}, {7, 3}},
    };
    for (const auto& c : cases) {
        const Vector2 world = Vector2Extend::ToWorld(c.local, tf);
        EXPECT_NEAR(world.x, c.world.x, 1e-5f) << c.local.x << "," << c.local.y;
        EXPECT_NEAR(world.y, c.world.y, 1e-5f) << c.local.x << "," << c.local.y;
        // ToLocal starts from the table's world point and not from ToWorld's result, so matching
        // errors in the two cannot cancel out.
        const Vector2 back = Vector2Extend::ToLocal(c.world, tf);
        EXPECT_NEAR(back.x, c.local.x, 1e-5f);
        EXPECT_NEAR(back.y, c.local.y, 1e-5f);
    }
}

} // namespace
