// Rigid-body scenes through the interface: rest, joints, filtering, contact records, ray casts.
#include <gtest/gtest.h>

#include <algorithm>

#include "Scene.h"

using namespace lftest;

namespace {

void Advance(LfHandle world, int steps) {
    for (int i = 0; i < steps; ++i)
        StepWithParticleIterations(world, kStep, 8, 3, 1);
}

float Y(LfHandle body) {
    return GetBodyInfo(body)[1];
}

} // namespace

TEST(RigidBodies, ABoxFallingOntoGroundComesToRestAtItsHeight) {
    LfHandle world = CreateWorld(0, -9.81f);
    BoxBody(world, 0, 0, -0.5f, 20, 1, 0); // top face at y = 0
    LfHandle box = BoxBody(world, 1, 0.3f, 4, 1, 0.5f, 1);
    Advance(world, 240);
    const float* pose = GetBodyInfo(box);
    EXPECT_NEAR(pose[1], 0.25f, 0.02f);
    EXPECT_NEAR(pose[2], 0.0f, 1e-3f);
    EXPECT_NEAR(pose[0], 0.3f, 1e-3f);
    EXPECT_EQ(GetBodyAwake(box), 0); // asleep at rest
    EXPECT_EQ(GetBodyActive(box), 1);
    const int32_t* touching = GetBodyContacts(box);
    EXPECT_EQ(std::vector<int32_t>(touching, touching + 2), (std::vector<int32_t>{1, 0}));
    End(world);
}

TEST(RigidBodies, JointsHoldTheirLimits) {
    LfHandle world = CreateWorld(0, -9.81f);
    LfHandle ground = CreateBody(world, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    // A bar hanging from a revolute joint, limited to +-0.25 rad, released sideways.
    LfHandle bar = BoxBody(world, 1, 1, 0, 2, 0.1f, 1);
    LfHandle hinge = CreateRevoluteJoint(world, ground, bar, 0, 0, -1, 0, 0);
    EnableRevoluteJointLimits(hinge, 1);
    SetRevoluteJointLimits(hinge, -0.25f, 0.25f);
    // A slider on a vertical axis limited to [-1, 0.5].
    LfHandle slider = BoxBody(world, 1, 5, 0, 0.5f, 0.5f, 2);
    LfHandle prism = CreatePrismaticJoint(world, ground, slider, 5, 0, 0, 0, 0, 1, 0);
    EnablePrismaticJointLimits(prism, 1);
    SetPrismaticJointLimits(prism, -1.0f, 0.5f);
    // A weight on a rope of 2 from an anchor, starting 1 below it.
    LfHandle weight = BoxBody(world, 1, -5, -1, 0.2f, 0.2f, 3);
    CreateRopeJoint(world, ground, weight, -5, 0, 0, 0, 2.0f, 0);
    // A rigid distance joint keeps its length, a soft one settles near it.
    LfHandle rod = BoxBody(world, 1, 10, -1.5f, 0.2f, 0.2f, 4);
    CreateDistanceJoint(world, ground, rod, 10, 0, 0, 0, 1.5f, 0);
    float minAngle = 0, maxRope = 0, minSlide = 0;
    for (int i = 0; i < 240; ++i) {
        Advance(world, 1);
        minAngle = std::min(minAngle, GetBodyInfo(bar)[2]);
        maxRope = std::max(maxRope, std::hypot(GetBodyInfo(weight)[0] + 5, GetBodyInfo(weight)[1]));
        minSlide = std::min(minSlide, Y(slider));
    }
    EXPECT_GT(minAngle, -0.25f - 0.02f);
    EXPECT_LT(minAngle, -0.2f); // it did reach the limit
    EXPECT_NEAR(GetRevoluteJointLowerLimit(hinge), -0.25f, 1e-6f);
    EXPECT_NEAR(minSlide, -1.0f, 0.02f);
    EXPECT_NEAR(GetBodyInfo(slider)[0], 5.0f, 1e-3f);
    EXPECT_LT(maxRope, 2.0f + 0.02f);
    EXPECT_NEAR(std::hypot(GetBodyInfo(weight)[0] + 5, GetBodyInfo(weight)[1]), 2.0f, 0.02f);
    EXPECT_NEAR(std::hypot(GetBodyInfo(rod)[0] - 10, GetBodyInfo(rod)[1]), 1.5f, 0.02f);
    End(world);
}

TEST(RigidBodies, FilteringBlocksTheMaskedPairs) {
    LfHandle world = CreateWorld(0, -9.81f);
    LfHandle groundFixture;
    BoxBody(world, 0, 0, -0.5f, 20, 1, 0, 0, &groundFixture);
    SetFixtureFilterData(groundFixture, 0, 0x0001, 0xFFFF);
    struct Case {
        int16_t group;
        uint16_t category, mask;
        bool rests;
    };
    const Case cases[] = {{0, 0x0002, 0xFFFF, true}, {0, 0x0002, 0xFFFE, false}, {0, 0x0004, 0x0001, true}};
    std::vector<LfHandle> boxes;
    for (size_t i = 0; i < std::size(cases); ++i) {
        LfHandle f;
        boxes.push_back(BoxBody(world, 1, 3.0f * i, 2, 1, 1, 1 + static_cast<int32_t>(i), 1, &f));
        SetFixtureFilterData(f, cases[i].group, cases[i].category, cases[i].mask);
        EXPECT_EQ(GetFixtureCategoryBits(f), cases[i].category);
    }
    // Two boxes of the same negative group fall through each other; a positive group always collides.
    LfHandle lower, upper;
    LfHandle a = BoxBody(world, 1, 20, 0.5f, 1, 1, 10, 1, &lower);
    LfHandle b = BoxBody(world, 1, 20, 3, 1, 1, 11, 1, &upper);
    SetFixtureFilterData(lower, -3, 1, 0xFFFF);
    SetFixtureFilterData(upper, -3, 1, 0xFFFF);
    BoxBody(world, 0, 20, -0.5f, 4, 1, 12);
    Advance(world, 180);
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].rests)
            EXPECT_NEAR(Y(boxes[i]), 0.5f, 0.03f) << i;
        else
            EXPECT_LT(Y(boxes[i]), -5.0f) << i;
    }
    EXPECT_NEAR(Y(a), 0.5f, 0.03f);
    EXPECT_NEAR(Y(b), 0.5f, 0.03f); // passed through a, rests on the ground beside it
    End(world);
}

TEST(RigidBodies, ContactRecordsForBeginAndEnd) {
    LfHandle world = CreateWorld(0, -9.81f);
    LfHandle listener = SetContactListener(world);
    EXPECT_EQ(SetContactListener(world), listener);
    BoxBody(world, 0, 0, -0.5f, 20, 1, 7, 0, nullptr, 3);
    LfHandle box = BoxBody(world, 1, 0, 1, 1, 1, 8, 1, nullptr, 5);
    std::vector<float> begin;
    for (int i = 0; i < 120 && begin.empty(); ++i) {
        Advance(world, 1);
        const float* buf = UpdateContactListener(listener);
        if (buf[0] > 0)
            begin.assign(buf, buf + 3 + 11 * static_cast<int32_t>(buf[0]));
    }
    ASSERT_EQ(begin.size(), 14u);
    EXPECT_EQ(begin[1], 0.0f);
    EXPECT_EQ(begin[2], 0.0f);
    const bool groundFirst = begin[3] == 7.0f;
    EXPECT_EQ(begin[3] + begin[4], 15.0f);          // body indices 7 and 8
    EXPECT_EQ(begin[5], groundFirst ? 3.0f : 5.0f); // fixture A follows body A
    EXPECT_EQ(begin[6], groundFirst ? 5.0f : 3.0f);
    EXPECT_NEAR(std::fabs(begin[7]) + std::fabs(begin[9]), 1.0f, 0.05f); // the two corners, x = -0.5 and 0.5
    EXPECT_NEAR(std::fabs(begin[12]), 1.0f, 1e-4f);                      // normal along y
    EXPECT_EQ(begin[13], 1.0f);
    // The next step, with the box still touching, reports nothing new.
    Advance(world, 1);
    EXPECT_EQ(UpdateContactListener(listener)[0], 0.0f);
    SetBodyTransform(box, 0, 5, 0);
    Advance(world, 1);
    const float* end = UpdateContactListener(listener);
    ASSERT_EQ(end[0], 1.0f);
    EXPECT_EQ(std::vector<float>(end + 7, end + 14), (std::vector<float>{0, 0, 0, 0, 0, 0, 0}));
    End(world);
}

TEST(RigidBodies, RayCastModes) {
    LfHandle world = CreateWorld(0, 0);
    BoxBody(world, 0, 0, 0, 1, 1, 1, 0, nullptr, 2);
    BoxBody(world, 0, 0, 3, 1, 1, 4, 0, nullptr, 5);
    LfHandle system = CreateParticleSystem(world, 0.1f, 1, 1, 6);
    CreateParticleInSystem(system, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0);
    const float* none = RaycastWorld(world, 5, 5, 6, 6, 1, 1);
    EXPECT_EQ(std::vector<float>(none, none + 2), (std::vector<float>{0, 0}));
    const float* every = RaycastWorld(world, 0, 10, 0, -10, 1, 1);
    ASSERT_EQ(std::vector<float>(every, every + 2), (std::vector<float>{2, 1}));
    EXPECT_EQ(every[2 + 14], 6.0f); // the particle hit comes last, with its system's index
    EXPECT_NEAR(every[2 + 14 + 3], 6.1f, 1e-4f);
    EXPECT_NEAR(every[2 + 14 + 6], (10 - 6.1f) / 20, 1e-4f);
    const float* nearest = RaycastWorld(world, 0, -10, 0, 10, 2, 1);
    ASSERT_EQ(std::vector<float>(nearest, nearest + 2), (std::vector<float>{1, 0}));
    EXPECT_EQ(std::vector<float>(nearest + 2, nearest + 8), (std::vector<float>{1, 2, 0, -0.5f, 0, -1}));
    EXPECT_NEAR(nearest[8], 9.5f / 20, 1e-5f);
    const float* particleNearest = RaycastWorld(world, 0, 10, 0, -10, 2, 1);
    EXPECT_EQ(std::vector<float>(particleNearest, particleNearest + 3), (std::vector<float>{0, 1, 6}));
    const float* any = RaycastWorld(world, 0, 10, 0, -10, 0, 0);
    EXPECT_EQ(any[0] + any[1], 1.0f);
    End(world);
}

TEST(RigidBodies, OlderSpringSettingsAreConvertedAndChainsCollideOnBothSides) {
    LfHandle world = CreateWorld(0, -9.81f);
    LfHandle ground = CreateBody(world, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    // A chain's segments stop bodies from above and from below.
    const std::vector<float> chain = Verts({-5, 0, 0, 0, 5, 0});
    AddFixture(ground, 3, GetChainShapeDef(chain.data(), 0), 0, 0.5f, 0, 0, 0);
    LfHandle above = BoxBody(world, 1, -2, 2, 0.5f, 0.5f, 1);
    LfHandle below = BoxBody(world, 1, 2, -2, 0.5f, 0.5f, 2);
    SetBodyGravityScale(below, -1.0f);
    // A soft distance joint at 1 Hz sags under its load; a rigid one would not.
    LfHandle hook = CreateBody(world, 0, 10, 5, 0, 0, 0, 1, 0, 0, 1, 3);
    LfHandle load = BoxBody(world, 1, 10, 4, 0.5f, 0.5f, 4);
    LfHandle spring = CreateDistanceJoint(world, hook, load, 0, 0, 0, 0, 1.0f, 0);
    SetDistanceJointDampingRatio(spring, 1.0f);
    SetDistanceJointFrequency(spring, 1.0f);
    EXPECT_EQ(GetDistanceJointFrequency(spring), 1.0f);
    Advance(world, 300);
    EXPECT_NEAR(Y(above), 0.25f, 0.03f);
    EXPECT_NEAR(Y(below), -0.25f, 0.03f);
    // Static deflection of a 1 Hz spring: g / (2 pi f)^2 = 0.248.
    EXPECT_NEAR(5 - Y(load), 1.0f + 9.81f / (4 * 3.14159265f * 3.14159265f), 0.03f);
    End(world);
}
