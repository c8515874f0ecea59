// Inputs that would trip Box2D's live assertions (and abort the process) are made safe or
// refused. Each case runs in its own process under ctest, so an abort fails exactly that case.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Scene.h"

using namespace lftest;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Fixture : ::testing::Test {
    LfHandle world = CreateWorld(0, -10);
    LfHandle ground = BoxBody(world, 0, 0, -0.5f, 20, 1, 0);
    LfHandle a = BoxBody(world, 1, 0, 1, 1, 1, 1);
    LfHandle b = BoxBody(world, 1, 2, 1, 1, 1, 2);
    void TearDown() override {
        for (int i = 0; i < 10; ++i)
            StepWithParticleIterations(world, kStep, 6, 2, 2);
        End(world);
    }
};

using UnsafeInputs = Fixture;

} // namespace

TEST_F(UnsafeInputs, ARayWithCoincidentEndsHitsNothing) {
    const float* hits = RaycastWorld(world, 0, 1, 0, 1, 1, 1);
    EXPECT_EQ(hits[0] + hits[1], 0.0f);
}

TEST_F(UnsafeInputs, ChainAndPolygonPointsCloserThanTheSlopAreWelded) {
    const std::vector<float> chain = Verts({-2, 0, -2.001f, 0, 0, 0, 0, 0.0001f, 2, 0, 2, 0});
    LfHandle shape = GetChainShapeDef(chain.data(), 1);
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(AddFixture(ground, 3, shape, 0, 0.5f, 0, 0, 5), nullptr);
    const std::vector<float> loopOnItself = Verts({1, 1, 1.001f, 1, 1, 1.002f});
    EXPECT_EQ(GetChainShapeDef(loopOnItself.data(), 1), nullptr);
    const std::vector<float> quad = Verts({0, 0, 1, 0, 1, 0.0001f, 1, 1, 0, 1, 0.0002f, 0.0002f});
    EXPECT_NE(GetPolygonShapeDef(quad.data()), nullptr);
}

TEST_F(UnsafeInputs, DegenerateShapesGiveNoShape) {
    const std::vector<std::vector<float>> polygons = {
        Verts({0, 0, 1, 0}),                 // two points
        Verts({0, 0, 1, 1, 2, 2}),           // collinear
        Verts({0, 0, 0.001f, 0, 0, 0.001f}), // welded to one point
        Verts({0, 0, 1, 0, 2, 0.0000001f}),  // no area
        Verts({0, 0, kNaN, 0, 1, 1}),        // not finite
        {-3, 0, 0, 1, 0, 0, 1},              // negative count
        Verts({1, 0, .7f, .7f, 0, 1, -.7f, .7f, -1, 0, -.7f, -.7f, 0, -1, .7f, -.7f, 0.9f,
               -0.4f}), // 9-point hull
    };
    for (const auto& p : polygons)
        EXPECT_EQ(GetPolygonShapeDef(p.data()), nullptr) << p[0];
    EXPECT_EQ(GetPolygonShapeDef(nullptr), nullptr);
    EXPECT_EQ(GetChainShapeDef(nullptr, 0), nullptr);
    EXPECT_EQ(GetEdgeShapeDef(0, 0, 0.001f, 0), nullptr);
    EXPECT_EQ(GetCircleShapeDef(0, 0, 0), nullptr);
    EXPECT_EQ(GetCircleShapeDef(kInf, 0, 0), nullptr);
    EXPECT_EQ(GetBoxShapeDef(1, 0, 0, 0, 0), nullptr);
}

// Outlines on which Box2D's own hull or area check would assert: a corner 1e-7 from straight,
// a sliver 3e-7 wide, a small thin triangle near (1000, 1000) whose area, judged about the
// origin, looks large. Each is refused, or made into a polygon that a body can take.
TEST_F(UnsafeInputs, PolygonsBox2DWouldRejectAreRefusedNotAborted) {
    const std::vector<std::vector<float>> outlines = {
        Verts({0.954927683f, 1.0521419f, -0.216858938f, 0.676531196f, -1.38864553f, 0.300920546f,
               -0.954927504f, -1.05214202f, 0.433718264f, -1.35306239f, 1.38864553f, -0.300920427f}),
        Verts({0.182373405f, 0.87676549f, 3.61531949f, -1.21955657f, 8.7133379f, -4.33265305f, 1.89884639f,
               -0.171395734f}),
        Verts({1000.35559f, 1000.49438f, 1000.37335f, 1000.46094f, 1000.35876f, 1000.4884f}),
    };
    for (const auto& outline : outlines) {
        LfHandle shape = GetPolygonShapeDef(outline.data());
        if (shape) {
            EXPECT_NE(AddFixture(a, 0, shape, 1, 0.5f, 0, 0, 9), nullptr) << outline[1];
            EXPECT_GT(GetBodyMass(a), 0.0f);
        }
    }
}

// Box2D drives body B of each joint a gear couples and asserts that it is dynamic.
TEST_F(UnsafeInputs, GearsOverJointsWithoutADynamicBodyBAreRefused) {
    LfHandle kinematic = BoxBody(world, 2, 4, 1, 1, 1, 3);
    LfHandle onStatic = CreateRevoluteJoint(world, a, ground, 0, 0, 0, 0.5f, 0);
    LfHandle onKinematic = CreatePrismaticJoint(world, a, kinematic, 0, 0, 0, 0, 1, 0, 0);
    LfHandle onDynamic = CreateRevoluteJoint(world, ground, b, 2, 1, 0, 0, 0);
    LfHandle slideOnDynamic = CreatePrismaticJoint(world, ground, a, 0, 1, 0, 0, 0, 1, 0);
    ASSERT_TRUE(onStatic && onKinematic && onDynamic && slideOnDynamic);
    EXPECT_EQ(CreateGearJoint(world, a, b, onStatic, 1, onDynamic, 1, 1, 0), nullptr);
    EXPECT_EQ(CreateGearJoint(world, a, b, onDynamic, 1, onStatic, 1, 1, 0), nullptr);
    EXPECT_EQ(CreateGearJoint(world, a, b, onKinematic, 0, onDynamic, 1, 1, 0), nullptr);
    EXPECT_EQ(CreateGearJoint(world, a, b, onDynamic, 1, onKinematic, 0, 1, 0), nullptr);
    EXPECT_NE(CreateGearJoint(world, a, b, slideOnDynamic, 0, onDynamic, 1, 1, 0), nullptr);
}

// A gear reads the first body of each coupled joint from the step's island, which a disabled body
// never joins: such a body cannot be disabled while geared, nor geared while disabled.
TEST_F(UnsafeInputs, TheFirstBodyOfAGearedJointStaysEnabled) {
    LfHandle c = BoxBody(world, 1, -2, 3, 0.5f, 0.5f, 5);
    LfHandle d = BoxBody(world, 1, 4, 3, 0.5f, 0.5f, 6);
    LfHandle first = CreateRevoluteJoint(world, c, a, 0, 0, 0, 0, 0);
    LfHandle second = CreateRevoluteJoint(world, d, b, 0, 0, 0, 0, 0);
    ASSERT_TRUE(first && second);
    ASSERT_NE(CreateGearJoint(world, a, b, first, 1, second, 1, 1, 0), nullptr);
    SetBodyActive(c, 0);
    SetBodyActive(d, 0);
    EXPECT_EQ(GetBodyActive(c), 1);
    EXPECT_EQ(GetBodyActive(d), 1);
    SetBodyActive(a, 0); // a gear's own body may go: the gear then sits out
    EXPECT_EQ(GetBodyActive(a), 0);
    for (int i = 0; i < 10; ++i)
        StepWithParticleIterations(world, kStep, 6, 2, 1);

    LfHandle e = BoxBody(world, 1, 8, 3, 0.5f, 0.5f, 7);
    LfHandle third = CreateRevoluteJoint(world, e, b, 0, 0, 0, 0, 0);
    ASSERT_NE(third, nullptr);
    SetBodyActive(e, 0);
    EXPECT_EQ(CreateGearJoint(world, a, b, second, 1, third, 1, 1, 0), nullptr);
}

// A sensor's contacts touch without manifold points. One turned solid under a sleeping body is
// not refreshed, yet the body joins an island through an awake neighbour in the same step.
TEST_F(UnsafeInputs, ASensorTurnedSolidUnderASleepingBodyDoesNotAbortTheStep) {
    LfHandle floorFixture = GetBodyFixtures(ground)[0];
    SetFixtureIsSensor(floorFixture, 1);
    SetBodyTransform(a, 0, 0.3f, 0); // sunk into the floor
    SetBodyTransform(b, 0, 1.2f, 0); // resting on a
    StepWithParticleIterations(world, kStep, 6, 2, 1);
    SetBodyAwake(a, 0);
    SetFixtureIsSensor(floorFixture, 0);
    SetBodyAwake(b, 1);
    for (int i = 0; i < 30; ++i)
        StepWithParticleIterations(world, kStep, 6, 2, 1);
    EXPECT_EQ(GetFixtureIsSensor(floorFixture), 0);
    EXPECT_GT(GetBodyInfo(a)[1], 0.0f); // pushed back out of the floor
}

// Box2D divides by the step and by the ratio of one step to the last: a step too short or too
// long overflows and turns the bodies to NaN, on which its solver asserts.
TEST_F(UnsafeInputs, TimeStepsOutsideTheSafeRangeAreRefused) {
    for (float dt : {1e-40f, 1e-30f, 1e-6f, 2.0f, 1e8f}) {
        EXPECT_EQ(StepWithParticleIterations(world, dt, 6, 2, 1), 0.0f) << dt;
        EXPECT_EQ(StepWithParticleIterations(world, kStep, 6, 2, 1), kStep) << dt;
    }
    EXPECT_EQ(StepWithParticleIterations(world, 0.0f, 6, 2, 1), 0.0f);
    const float* pose = GetBodyInfo(a);
    EXPECT_TRUE(std::isfinite(pose[0]) && std::isfinite(pose[1]) && std::isfinite(pose[2]));
}

// Box2D's joint and contact solvers invert sums of inverse masses: a body heavier than its float
// range allows, or one of almost no mass, turns to NaN in the first step, and its solver then
// asserts. Such masses are refused; a spring setting that overflows is refused too.
TEST_F(UnsafeInputs, MassesAndSpringsBeyondFloatRangeAreRefused) {
    LfHandle heavy = CreateBody(world, 1, 0, 10, 0, 0, 0, 1, 0, 0, 1, 5);
    EXPECT_EQ(AddFixture(heavy, 0, GetBoxShapeDef(1e5f, 1e5f, 0, 0, 0), 1e8f, 0.5f, 0, 0, 0), nullptr);
    EXPECT_EQ(AddFixture(heavy, 0, GetCircleShapeDef(1, 0, 0), 1e-30f, 0.5f, 0, 0, 0), nullptr);
    LfHandle part = AddFixture(heavy, 0, GetBoxShapeDef(1e5f, 1e5f, 0, 0, 0), 1.0f, 0.5f, 0, 0, 0);
    ASSERT_NE(part, nullptr);
    SetFixtureDensity(part, 1e8f);
    EXPECT_EQ(GetFixtureDensity(part), 1.0f);
    LfHandle still = CreateBody(world, 0, 0, 10, 0, 0, 0, 1, 0, 0, 1, 6);
    ASSERT_NE(AddFixture(still, 0, GetBoxShapeDef(1e5f, 1e5f, 0, 0, 0), 1e8f, 0.5f, 0, 0, 0), nullptr);
    SetBodyType(still, 1); // it would become far too heavy to move
    EXPECT_EQ(GetBodyMass(still), 0.0f);
    LfHandle mouse = CreateMouseJoint(world, ground, a, 0, 2, 0);
    SetMouseJointFrequency(mouse, 1e8f); // fine for a body of mass 1
    EXPECT_EQ(GetMouseJointFrequency(mouse), 1e8f);
    LfHandle pull = CreateMouseJoint(world, ground, heavy, 0, 10, 0);
    SetMouseJointFrequency(pull, 1e30f); // the stiffness overflows
    EXPECT_EQ(GetMouseJointFrequency(pull), 5.0f);
    for (int i = 0; i < 10; ++i)
        StepWithParticleIterations(world, kStep, 6, 2, 1);
    EXPECT_TRUE(std::isfinite(GetBodyInfo(heavy)[1]));
    EXPECT_TRUE(std::isfinite(GetBodyInfo(a)[1]));
}

// A push that would make a tiny body's velocity overflow turns it to NaN in the next step.
TEST_F(UnsafeInputs, PushesThatWouldOverflowAVelocityAreRefused) {
    LfHandle tiny = CreateBody(world, 1, 4, 0.01f, 0, 0, 0, 1, 0, 0, 1, 7);
    ASSERT_NE(AddFixture(tiny, 1, GetCircleShapeDef(1e-4f, 0, 0), 1, 0.5f, 0, 0, 0), nullptr);
    for (int i = 0; i < 100; ++i) {
        ApplyAngularImpulseToBody(tiny, 3e38f, 1);
        ApplyLinearImpulseToBody(tiny, 3e38f, 0, 4, 0.01f, 1);
        ApplyForceToBody(tiny, 3e38f, 3e38f, 4, 0.02f, 1);
        ApplyForceToCentreOfBody(tiny, 0, -3e38f);
        ApplyTorqueToBody(tiny, 3e38f, 1);
    }
    SetBodyLinearVelocity(a, 3e38f, 0);
    SetBodyAngularVelocity(a, -3e38f);
    for (int i = 0; i < 30; ++i)
        StepWithParticleIterations(world, kStep, 6, 2, 1);
    for (LfHandle body : {tiny, a}) {
        const float* pose = GetBodyInfo(body);
        EXPECT_TRUE(std::isfinite(pose[0]) && std::isfinite(pose[1]) && std::isfinite(pose[2]));
    }
    ApplyLinearImpulseToBody(tiny, 1e-8f, 0, 4, 0.01f, 1); // an ordinary push still acts
    EXPECT_GT(GetBodyLinearVelocity(tiny)[0], 0.0f);
}

// Far from the origin a float's spacing passes Box2D's linear slop: its time-of-impact search
// then asserts. Positions, shape coordinates and anchors beyond 1e5 are refused.
TEST_F(UnsafeInputs, CoordinatesBeyondTheWorldsReachAreRefused) {
    EXPECT_EQ(CreateBody(world, 1, 4e7f, 0, 0, 0, 0, 1, 0, 0, 1, 8), nullptr);
    EXPECT_EQ(GetCircleShapeDef(1, 2e5f, 0), nullptr);
    EXPECT_EQ(GetEdgeShapeDef(0, 0, 0, -1e8f), nullptr);
    const std::vector<float> far = Verts({1e6f, 0, 1e6f + 1, 0, 1e6f, 1});
    EXPECT_EQ(GetPolygonShapeDef(far.data()), nullptr);
    EXPECT_EQ(CreateRevoluteJoint(world, a, b, 3e5f, 0, 0, 0, 0), nullptr);
    SetBodyTransform(a, 4e7f, -2e7f, 0);
    SetBodyPosition(a, 0, 1e6f);
    EXPECT_EQ(GetBodyInfo(a)[0], 0.0f);
    EXPECT_EQ(GetBodyInfo(a)[1], 1.0f);
    EXPECT_NE(CreateBody(world, 1, 9e4f, -9e4f, 0, 0, 0, 1, 0, 0, 1, 8), nullptr);
}

TEST_F(UnsafeInputs, BadJointSettingsAreRefused) {
    LfHandle hinge = CreateRevoluteJoint(world, a, b, 0.5f, 0, -0.5f, 0, 0);
    SetRevoluteJointLimits(hinge, -0.5f, 0.5f);
    SetRevoluteJointLimits(hinge, 1.0f, -1.0f);
    EXPECT_EQ(GetRevoluteJointLowerLimit(hinge), -0.5f);
    LfHandle slide = CreatePrismaticJoint(world, ground, a, 0, 1, 0, 0, 1, 0, 0);
    SetPrismaticJointLimits(slide, 0.2f, 0.1f);
    EXPECT_EQ(GetPrismaticJointUpperLimit(slide), 0.0f);
    EXPECT_EQ(CreatePulleyJoint(world, a, b, 0, 5, 2, 5, 0, 0, 0, 0, 0.0f, 4, 4, 0), nullptr);
    EXPECT_EQ(CreatePrismaticJoint(world, ground, a, 0, 0, 0, 0, 0, 0, 0), nullptr); // no axis
    EXPECT_EQ(CreateWheelJoint(world, ground, a, 0, 0, 0, 0, 0, 0, 0), nullptr);
    LfHandle mouse = CreateMouseJoint(world, ground, a, 0, 2, 1);
    SetMouseJointMaxForce(mouse, 100);
    SetMouseJointMaxForce(mouse, -1);
    SetMouseJointDampingRatio(mouse, -0.5f);
    SetMouseJointFrequency(mouse, kNaN);
    SetMouseJointTarget(mouse, kInf, 0);
    EXPECT_EQ(GetMouseJointMaxForce(mouse), 100.0f);
    EXPECT_EQ(GetMouseJointDampingRatio(mouse), 0.7f);
    EXPECT_EQ(GetMouseJointFrequency(mouse), 5.0f);
    LfHandle friction = CreateFrictionJoint(world, ground, b, 0, 0, 0, 0, 0);
    SetFrictionJointMaxForce(friction, -3);
    SetFrictionJointMaxTorque(friction, -3);
    EXPECT_EQ(GetFrictionJointMaxForce(friction), 0.0f);
    SetDistanceJointFrequency(CreateDistanceJoint(world, a, b, 0, 0, 0, 0, 2, 0), -1);
    EXPECT_EQ(CreateDistanceJoint(world, a, b, 0, 0, 0, 0, -2, 0), nullptr);
}

TEST_F(UnsafeInputs, EveryJointKindRefusesTheSameBodyTwice) {
    LfHandle r1 = CreateRevoluteJoint(world, ground, a, 0, 0, 0, 0, 0);
    LfHandle r2 = CreateRevoluteJoint(world, ground, b, 0, 0, 0, 0, 0);
    const std::vector<LfHandle> joints = {
        CreateRevoluteJoint(world, a, a, 0, 0, 0, 0, 0),
        CreateDistanceJoint(world, a, a, 0, 0, 0, 0, 1, 0),
        CreatePrismaticJoint(world, a, a, 0, 0, 0, 0, 1, 0, 0),
        CreatePulleyJoint(world, a, a, 0, 5, 2, 5, 0, 0, 0, 0, 1, 4, 4, 0),
        CreateGearJoint(world, a, a, r1, 1, r2, 1, 1, 0),
        CreateWheelJoint(world, a, a, 0, 0, 0, 0, 0, 1, 0),
        CreateWeldJoint(world, a, a, 0, 0, 0, 0, 0),
        CreateFrictionJoint(world, a, a, 0, 0, 0, 0, 0),
        CreateRopeJoint(world, a, a, 0, 0, 0, 0, 1, 0),
        CreateMouseJoint(world, a, a, 0, 0, 1),
    };
    for (size_t i = 0; i < joints.size(); ++i)
        EXPECT_EQ(joints[i], nullptr) << i;
    // A gear needs the kinds it is told: a revolute joint is not prismatic.
    EXPECT_EQ(CreateGearJoint(world, a, b, r1, 0, r2, 1, 1, 0), nullptr);
    EXPECT_NE(CreateGearJoint(world, a, b, r1, 1, r2, 1, 1, 0), nullptr);
}

TEST_F(UnsafeInputs, DeletingWhatAGearDependsOnDeletesTheGearFirst) {
    LfHandle r1 = CreateRevoluteJoint(world, ground, a, 0, 1, 0, 0, 0);
    LfHandle r2 = CreateRevoluteJoint(world, ground, b, 2, 1, 0, 0, 0);
    LfHandle p3 = CreatePrismaticJoint(world, ground, BoxBody(world, 1, 5, 1, 1, 1, 3), 5, 1, 0, 0, 1, 0, 0);
    LfHandle viaJoint = CreateGearJoint(world, a, b, r1, 1, r2, 1, 2, 0);
    EXPECT_EQ(GetGearJointRatio(viaJoint), 2.0f);
    EXPECT_EQ(DeleteJoint(world, r1), 1.0f);
    EXPECT_EQ(GetGearJointRatio(viaJoint), 0.0f); // stale
    EXPECT_EQ(DeleteJoint(world, viaJoint), 0.0f);
    StepWithParticleIterations(world, kStep, 6, 2, 1);
    LfHandle viaBody = CreateGearJoint(world, b, a, r2, 1, p3, 0, 1, 0);
    ASSERT_NE(viaBody, nullptr);
    DeleteBody(world, b); // takes r2 and, before it, the gear
    EXPECT_EQ(GetGearJointRatio(viaBody), 0.0f);
    EXPECT_EQ(GetRevoluteJointMotorSpeed(r2), 0.0f);
    EXPECT_EQ(DeleteJoint(world, r2), 0.0f);
    b = nullptr;
}

TEST_F(UnsafeInputs, NonFiniteNumbersAreRefused) {
    EXPECT_EQ(CreateWorld(kNaN, 0), nullptr);
    EXPECT_EQ(CreateBody(world, 1, kNaN, 0, 0, 0, 0, 1, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(CreateBody(world, 1, 0, 0, 0, -1, 0, 1, 0, 0, 1, 0), nullptr); // negative damping
    EXPECT_EQ(CreateBody(world, 7, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0), nullptr);  // no such type
    SetBodyTransform(a, kNaN, 0, 0);
    ApplyForceToBody(a, kInf, 0, 0, 0, 1);
    ApplyLinearImpulseToBody(a, 0, kNaN, 0, 0, 1);
    SetBodyLinearVelocity(a, kNaN, kNaN);
    SetWorldGravity(world, kNaN, 0);
    EXPECT_EQ(StepWithParticleIterations(world, kNaN, 6, 2, 1), 0.0f);
    EXPECT_EQ(AddFixture(a, 0, GetCircleShapeDef(1, 0, 0), kNaN, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(AddFixture(a, 0, GetCircleShapeDef(1, 0, 0), 1, -1, 0, 0, 0), nullptr); // negative friction
    StepWithParticleIterations(world, kStep, 6, 2, 1);
    const float* pose = GetBodyInfo(a);
    EXPECT_TRUE(std::isfinite(pose[0]) && std::isfinite(pose[1]));
    EXPECT_NEAR(pose[0], 0.0f, 1e-3f);
}

TEST_F(UnsafeInputs, WrongOwnersAndTinyShapesFarFromTheOriginAreRefused) {
    LfHandle fa = GetBodyFixtures(a)[0];
    DeleteFixture(b, fa); // not b's fixture
    EXPECT_EQ(GetBodyFixturesCount(a), 1);
    // A tiny box very far from its body's origin would cancel the inertia to zero.
    LfHandle far = CreateBody(world, 1, 0, 5, 0, 0, 0, 1, 0, 0, 1, 9);
    LfHandle speck = GetBoxShapeDef(0.01f, 0.01f, 5000, 0, 0);
    LfHandle f = AddFixture(far, 0, speck, 1, 0, 0, 0, 0);
    if (f) {
        EXPECT_EQ(GetBodyFixturesCount(far), 1);
    }
    DeleteFixture(a, fa);
    EXPECT_EQ(GetBodyFixturesCount(a), 0);
    DeleteBody(world, ground);
    DeleteBody(world, ground);
    ground = nullptr;
}

TEST_F(UnsafeInputs, IndexArraysMustFitTheParticleCount) {
    LfHandle system = CreateParticleSystem(world, 0.1f, 1, 1, 0);
    WaterBlock(system, -1, 2, 1, 3);
    const int32_t n = GetNumberOfParticles(system);
    ASSERT_GT(n, 4);
    std::vector<int32_t> tooMany{n + 1, 0, 1}; // claims more entries than there are particles
    std::vector<int32_t> negative{-5};
    std::vector<int32_t> outOfRange{3, 0, n + 7, -2};
    EXPECT_EQ(GetSelectedParticlesDetails(system, tooMany.data(), 1, 1, 1, 1, 1, 1)[0], 0.0f);
    EXPECT_EQ(GetSelectedParticlesDetails(system, negative.data(), 1, 0, 0, 0, 0, 0)[0], 0.0f);
    EXPECT_EQ(GetSelectedParticlesDetails(system, nullptr, 1, 0, 0, 0, 0, 0)[0], 0.0f);
    // One invalid entry refuses the whole details request: dropping it would hand the caller the
    // records of later entries in its place.
    EXPECT_EQ(GetSelectedParticlesDetails(system, outOfRange.data(), 1, 0, 0, 0, 0, 0)[0], 0.0f);
    const std::vector<int32_t> oneBadAmongGood = Indices({3, 0, n + 90, 1});
    EXPECT_EQ(GetSelectedParticlesDetails(system, oneBadAmongGood.data(), 1, 1, 1, 1, 1, 1)[0], 0.0f);
    const std::vector<int32_t> allGood = Indices({3, 0, 1});
    EXPECT_EQ(GetSelectedParticlesDetails(system, allGood.data(), 1, 0, 0, 0, 0, 0)[0], 3.0f);
    ApplyForceToSelectedParticles(system, tooMany.data(), 1, 1);
    ApplyForceToSelectedParticles(system, outOfRange.data(), kNaN, 1);
    DestroySelectedParticles(system, outOfRange.data());
    StepWithParticleIterations(world, kStep, 6, 2, 1);
    EXPECT_EQ(GetNumberOfParticles(system), n - 1);
    EXPECT_EQ(CreateParticleGroup(system, 0, 0, 0, 1, 0, 0, 0, GetBoxShapeDef(1e6f, 1e6f, 0, 0, 0), 0, 0, 0,
                                  0, 0.0f, 0, 0),
              nullptr); // far too many particles
}
