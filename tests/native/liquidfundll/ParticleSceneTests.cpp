// Particle scenes measured for quality: containment, rest, settled height, rigid motion,
// lifetimes, the maximum count and repeatability.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "Scene.h"

using namespace lftest;

namespace {

// A block of water in the lower left corner of a closed container. The world comes from a member
// initializer, so it exists before the constructor body adds walls, system and water to it.
struct DamBreak {
    LfHandle world = CreateWorld(0, -9.81f);
    LfHandle system = nullptr;
    float radius, width, height;
    int32_t iterations;
    DamBreak(float r, float blockW, float blockH, float containerW = 6.0f, float containerH = 5.0f,
             float damping = 1.0f)
        : radius(r), width(containerW), height(containerH) {
        Container(world, 0, 0, width, height, 0);
        system = CreateParticleSystem(world, radius, damping, 1.0f, 0);
        WaterBlock(system, 0, 0, blockW, blockH);
        // Takes gravity as a positive magnitude, which has to match the -9.81 given to the world.
        // The count also depends on the radius, so it is worked out per scene.
        iterations = GetParticleIterations(9.81f, radius, kStep);
    }
    ~DamBreak() { End(world); }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i)
            StepWithParticleIterations(world, kStep, 6, 2, iterations);
    }
};

// maxOutside starts at 0 and can only grow, so a final 0 means that no sampled centre was past a
// wall.
struct Settled {
    double meanSpeed = 0, maxSpeed = 0, height = 0, expected = 0, deviation = 0;
    float maxOutside = 0;
};

// Runs the scene for the given seconds, watching for particles past the walls, and measures
// the end state: speeds, and the height of the packed column the particles fill.
Settled Settle(DamBreak& scene, int seconds) {
    // Taken before the first step, so a particle lost in any later second shows up as a mismatch.
    const int32_t count = GetNumberOfParticles(scene.system);
    Settled out;
    for (int s = 0; s < seconds; ++s) {
        // Sixty steps count as one second. Positions are sampled once after each such second, not
        // after every step.
        scene.Run(60);
        Particles p = Read(scene.system);
        EXPECT_EQ(static_cast<int32_t>(p.Size()), count);
        for (size_t i = 0; i < p.Size(); ++i) {
            // Each term is positive only beyond its own wall: left, right, floor, then top. In a
            // container 6 wide, x = 6.02 gives 0.02.
            out.maxOutside =
                std::max({out.maxOutside, -p.x[i], p.x[i] - scene.width, -p.y[i], p.y[i] - scene.height});
        }
    }
    Particles p = Read(scene.system);
    double meanY = 0;
    for (size_t i = 0; i < p.Size(); ++i) {
        meanY += p.y[i];
        const double sp = std::hypot(p.vx[i], p.vy[i]);
        out.meanSpeed += sp;
        out.maxSpeed = std::max(out.maxSpeed, sp);
    }
    meanY /= p.Size();
    out.meanSpeed /= p.Size();
    const float stride = 0.75f * 2.0f * scene.radius;
    // Each particle is taken to fill a square of one stride. With radius 0.04 the stride is 0.06,
    // so 2500 particles cover 9 square units, a column 1.5 high in a container 6 wide.
    out.expected = static_cast<float>(count) * stride * stride / scene.width;
    // Rows of centres from the floor up, one stride apart, fill a column of height 2 mean + stride.
    out.height = 2.0 * meanY + stride;
    // Signed and relative: positive when the fluid stands higher than its packed column, negative
    // when it is compressed.
    out.deviation = (out.height - out.expected) / out.expected;
    std::printf("dam break: %d particles, expected height %.4f, settled %.4f (%.1f %%), mean speed %.4f, "
                "max speed %.4f, worst excursion past a wall %.4f\n",
                count, out.expected, out.height, 100.0 * out.deviation, out.meanSpeed, out.maxSpeed,
                out.maxOutside);
    return out;
}

} // namespace

TEST(ParticleScenes, DamBreakStaysInsideComesToRestAndSettlesNearItsPackedHeight) {
    DamBreak scene(0.04f, 3.0f, 3.0f);
    // A 3 x 3 block at stride 0.06 holds about 2500 particles. The check stops the test early if
    // the fill produced far fewer.
    ASSERT_GT(GetNumberOfParticles(scene.system), 2000);
    const Settled s = Settle(scene, 20);
    RecordProperty("settled_height_deviation_percent", std::to_string(100.0 * s.deviation));
    EXPECT_LE(s.maxOutside, 0.0f);
    EXPECT_LT(s.meanSpeed, 0.05);
    EXPECT_LT(s.maxSpeed, 0.5);
    // With an expected height near 1.5, this accepts roughly 1.13 to 1.88.
    EXPECT_LT(std::fabs(s.deviation), 0.25);
}

// At the damping most scenes use the fluid must still come to rest, not keep sloshing.
TEST(ParticleScenes, ADamBreakAtTheCommonDampingComesToRestWithinAMinute) {
    // Same scene as above except for damping 0.2 in place of 1. It gets 60 seconds instead of 20,
    // and a tighter limit on the mean speed.
    DamBreak scene(0.04f, 3.0f, 3.0f, 6.0f, 5.0f, 0.2f);
    ASSERT_GT(GetNumberOfParticles(scene.system), 2000);
    const Settled s = Settle(scene, 60);
    EXPECT_LE(s.maxOutside, 0.0f);
    EXPECT_LT(s.meanSpeed, 0.03);
    EXPECT_LT(s.maxSpeed, 0.5);
    EXPECT_LT(std::fabs(s.deviation), 0.25);
}

TEST(ParticleScenes, TheSameSceneRunTwiceGivesBitIdenticalPositions) {
    // Builds and ends a whole scene on each call, so state left behind by the first run would show
    // as a difference in the second.
    auto run = [] {
        DamBreak scene(0.05f, 2.0f, 2.0f, 4.0f, 4.0f);
        // A dynamic box beside the water brings contact between bodies and particles into the
        // comparison.
        LfHandle box = BoxBody(scene.world, 1, 3.0f, 3.0f, 0.4f, 0.4f, 1, 0.5f);
        (void)box;
        scene.Run(120);
        const float* buf = GetParticlesDetails(scene.system, 1, 0, 0, 0, 1, 0);
        // Copied out before the scene is destroyed on return. The length is the count plus four
        // floats per particle, two for position and two for velocity.
        return std::vector<float>(buf, buf + 1 + 4 * static_cast<int32_t>(buf[0]));
    };
    const std::vector<float> first = run();
    const std::vector<float> second = run();
    ASSERT_GT(first.size(), 100u);
    ASSERT_EQ(first.size(), second.size());
    // Compares bits, not values, so even 0.0 against -0.0 would count as a difference.
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
}

TEST(ParticleScenes, ARigidGroupMovesAsOneBody) {
    LfHandle world = CreateWorld(0, -9.81f);
    Container(world, -3, 0, 3, 6, 0);
    LfHandle system = CreateParticleSystem(world, 0.05f, 1.0f, 1.0f, 0);
    // A tilted block dropped onto the floor: it lands on a corner and tips over.
    LfHandle shape = GetBoxShapeDef(1.0f, 0.5f, 0.0f, 3.0f, 0.6f);
    LfHandle group =
        CreateParticleGroup(system, 0, 2 /* rigid */, 0, 1, 0, 0.5f, 0, shape, 255, 0, 0, 255, 0, 0, 7);
    // The group exists by now, and the shape is not used again in this test.
    ReleaseShape(shape);
    ASSERT_NE(group, nullptr);
    const Particles before = Read(system);
    for (int i = 0; i < 180; ++i)
        StepWithParticleIterations(world, kStep, 6, 2, 3);
    const Particles after = Read(system);
    ASSERT_EQ(before.Size(), after.Size());
    double worst = 0.0;
    // Strides of 7 and 11 sample the pairs, which keeps the quadratic loop small. Index i must
    // mean the same particle in both snapshots.
    for (size_t i = 0; i < before.Size(); i += 7)
        for (size_t j = i + 1; j < before.Size(); j += 11) {
            const double d0 = std::hypot(before.x[i] - before.x[j], before.y[i] - before.y[j]);
            const double d1 = std::hypot(after.x[i] - after.x[j], after.y[i] - after.y[j]);
            // Falling and turning leave the distance between two points of a rigid body unchanged,
            // so any change here is deformation.
            worst = std::max(worst, std::fabs(d1 - d0));
        }
    EXPECT_LT(worst, 0.01);
    double minY = 1e9;
    for (float y : after.y)
        minY = std::min<double>(minY, y);
    // The block's lowest corner starts near y = 2.5, so an end value between these two bounds
    // needs the whole fall and no sinking into the floor.
    EXPECT_GT(minY, -0.01);
    EXPECT_LT(minY, 0.2); // it fell and rests on the floor
    // The group's position is its transform's: it moved with the block.
    const float* pos = GetParticleGroupPosition(group);
    EXPECT_GT(std::hypot(pos[0], pos[1]), 0.01f);
    End(world);
}

TEST(ParticleScenes, DestructionByAgeRemovesExpiredParticlesAndOnlyThen) {
    for (int byAge = 0; byAge < 2; ++byAge) {
        LfHandle world = CreateWorld(0, 0);
        LfHandle system = CreateParticleSystem(world, 0.05f, 1.0f, 1.0f, 0);
        SetDestructionByAge(system, byAge);
        // The particles sit 0.5 apart without gravity, well beyond contact range, so only their
        // age can affect them.
        for (int i = 0; i < 5; ++i)
            CreateParticleInSystem(system, 0, i * 0.5f, 0, 0, 0, 1, 2, 3, 4, 0.5f);
        CreateParticleInSystem(system, 0, 10, 0, 0, 0, 1, 2, 3, 4, 0.0f); // lives until destroyed
        // 29 steps come to about 0.483 seconds, just short of the 0.5 lifetime, so all six
        // particles must still be there.
        for (int s = 0; s < 29; ++s)
            StepWithParticleIterations(world, kStep, 6, 2, 1);
        EXPECT_EQ(GetNumberOfParticles(system), 6);
        const float* lifetimes = GetParticlesDetails(system, 0, 0, 1, 0, 0, 0);
        EXPECT_NEAR(lifetimes[1], 0.5f - 29 * kStep, 1e-4f);
        // Entry 0 is the count, so entry 6 is the sixth particle. Created with lifetime 0, it
        // stays at 0 and does not count down.
        EXPECT_EQ(lifetimes[6], 0.0f);
        // Three more steps reach about 0.533 seconds, past the limit by more than rounding could
        // hide. Without destruction by age the expired particles stay.
        for (int s = 0; s < 3; ++s)
            StepWithParticleIterations(world, kStep, 6, 2, 1);
        EXPECT_EQ(GetNumberOfParticles(system), byAge ? 1 : 6) << "destruction by age " << byAge;
        End(world);
    }
}

TEST(ParticleScenes, TheMaximumCountReplacesTheOldestOrRefuses) {
    for (int byAge = 0; byAge < 2; ++byAge) {
        LfHandle world = CreateWorld(0, 0);
        LfHandle system = CreateParticleSystem(world, 0.05f, 1.0f, 1.0f, 0);
        SetDestructionByAge(system, byAge);
        SetMaxParticleCount(system, 4);
        // Each x equals the order of creation, so the surviving positions tell which particles
        // were kept.
        for (int i = 0; i < 7; ++i)
            CreateParticleInSystem(system, 0, static_cast<float>(i), 0, 0, 0, 0, 0, 0, 255, 0);
        ASSERT_EQ(GetNumberOfParticles(system), 4);
        const float* buf = GetParticlesDetails(system, 1, 0, 0, 0, 0, 0);
        std::vector<float> xs;
        for (int i = 0; i < 4; ++i)
            xs.push_back(buf[1 + 2 * i]);
        // Sorted because a replacement may land in any slot, and the check is about which
        // particles remain, not their order.
        std::sort(xs.begin(), xs.end());
        if (byAge)
            EXPECT_EQ(xs, (std::vector<float>{3, 4, 5, 6})); // the newest four
        else
            EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3})); // later ones refused
        // A group cannot grow past the limit either.
        WaterBlock(system, 0, 2, 1, 3);
        EXPECT_EQ(GetNumberOfParticles(system), 4);
        End(world);
    }
}

TEST(ParticleScenes, ThinChainWallsHoldAFallingBlockOnBothSides) {
    LfHandle world = CreateWorld(0, -9.81f);
    LfHandle ground = CreateBody(world, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    // A closed loop of thin segments (two-sided) around [0, 3] x [0, 3].
    const std::vector<float> loop = Verts({0, 0, 3, 0, 3, 3, 0, 3});
    ASSERT_NE(AddFixture(ground, 3, GetChainShapeDef(loop.data(), 1), 0, 0.3f, 0, 0, 0), nullptr);
    LfHandle system = CreateParticleSystem(world, 0.04f, 1.0f, 1.0f, 0);
    WaterBlock(system, 0.1f, 1.0f, 1.6f, 2.9f);
    // A second block outside the loop falls onto its roof and must stay outside.
    WaterBlock(system, 0.5f, 3.3f, 2.5f, 3.6f, 0, 0, 1);
    const int32_t n = GetNumberOfParticles(system);
    for (int i = 0; i < 240; ++i)
        StepWithParticleIterations(world, kStep, 6, 2, 3);
    ASSERT_EQ(GetNumberOfParticles(system), n);
    const float* buf = GetParticlesDetails(system, 1, 0, 0, 0, 0, 1);
    int inside = 0, breached = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float x = buf[1 + 2 * i], y = buf[2 + 2 * i];
        const bool in = x > 0 && x < 3 && y > 0 && y < 3;
        // User values start after the count and the 2n coordinates, and 0 marks the block that
        // began inside.
        const bool wasInside = buf[1 + 2 * n + i] == 0.0f;
        inside += in;
        // Counts a crossing in either direction: a particle that left the loop or one that came in
        // through the roof.
        breached += in != wasInside;
    }
    EXPECT_EQ(breached, 0);
    // Makes sure that the loop really held water, since zero breaches alone would also fit an
    // empty scene.
    EXPECT_GT(inside, 0);
    End(world);
}

TEST(ParticleScenes, AMovingKinematicBodySweepsParticlesAside) {
    LfHandle world = CreateWorld(0, -9.81f);
    Container(world, 0, 0, 6, 3, 0);
    LfHandle system = CreateParticleSystem(world, 0.05f, 1.0f, 1.0f, 0);
    WaterBlock(system, 0, 0, 6, 0.6f);
    // Lets the pool settle for a second before the paddle appears in it.
    for (int i = 0; i < 60; ++i)
        StepWithParticleIterations(world, kStep, 6, 2, 3);
    LfHandle paddle = BoxBody(world, 2, 0.5f, 0.3f, 0.4f, 0.4f, 1, 0);
    // At speed 2 for 90 steps the paddle moves from x = 0.5 to about 3.5, so it never gets near
    // the far wall at 6.
    SetBodyLinearVelocity(paddle, 2.0f, 0.0f);
    // Has the paddle's size and is centred on the origin, so that placing it at the body's pose
    // covers exactly the paddle.
    LfHandle shape = GetBoxShapeDef(0.4f, 0.4f, 0, 0, 0);
    int worst = 0;
    for (int i = 0; i < 90; ++i) {
        StepWithParticleIterations(world, kStep, 6, 2, 3);
        const float* pose = GetBodyInfo(paddle);
        // The first entry is the number of particles found. Taking the maximum over all steps
        // catches particles that are inside only for a moment.
        worst = std::max(worst, GetParticlesInShape(system, shape, pose[0], pose[1], pose[2])[0]);
    }
    EXPECT_LE(worst, 2); // the paddle pushes through the pool without carrying particles inside
    End(world);
}

TEST(ParticleScenes, SolidGroupsEjectEachOthersParticlesAndStrokesFollowEdges) {
    LfHandle world = CreateWorld(0, 0);
    LfHandle system = CreateParticleSystem(world, 0.05f, 1.0f, 1.0f, 0);
    // Two solid blocks placed overlapping: depth pushes them apart.
    LfHandle a = WaterBlock(system, 0, 0, 1, 1, 16, 1, 1);
    // Overlaps the first block in the strip from x = 0.8 to 1. The small shift of 0.04 in y keeps
    // the two blocks from being level.
    LfHandle b = WaterBlock(system, 0.8f, 0.04f, 1.8f, 1.04f, 16, 1, 2);
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 60; ++i)
        StepWithParticleIterations(world, kStep, 6, 2, 3);
    const float* va = GetParticleGroupVelocity(a);
    // Taken as a value before the second velocity call, so the comparison does not depend on what
    // that call does to the returned buffer.
    const float ax = va[0];
    const float* vb = GetParticleGroupVelocity(b);
    EXPECT_LT(ax, 0.0f);
    EXPECT_GT(vb[0], 0.0f);
    // A chain stroke: one particle every stride along its length.
    const std::vector<float> chain = Verts({0, 5, 3, 5, 3, 8});
    LfHandle stroke = CreateParticleGroup(system, 0, 0, 0, 1, 0, 0, 0, GetChainShapeDef(chain.data(), 0), 0,
                                          0, 0, 255, 0.5f, 0, 3);
    // The chain is 3 + 3 = 6 long, and a stride of 0.5 gives 12. Counting both ends would give 13,
    // so one end has no particle of its own.
    EXPECT_EQ(GetparticleGroupCount(stroke), 12);
    End(world);
}
