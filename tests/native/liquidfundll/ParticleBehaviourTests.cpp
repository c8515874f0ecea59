// What each particle flag does, seen from outside: every case compares against plain water or
// against the state before.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "Scene.h"

using namespace lftest;

namespace {

// Each flag is a single bit, so several combine with |, as in kBarrier | kWall below.
enum : int32_t {
    kZombie = 2,
    kWall = 4,
    kSpring = 8,
    kElastic = 16,
    kViscous = 32,
    kPowder = 64,
    kTensile = 128,
    kColorMixing = 256,
    kBarrier = 1024,
    kStaticPressure = 2048,
    kRepulsive = 8192,
    kFixtureListener = 16384,
    kParticleListener = 32768,
};

// Owns one world with one particle system. Each case builds its own and the destructor ends the
// world, so the variants being compared share no state.
struct Scene {
    LfHandle world;
    LfHandle system;
    explicit Scene(float gravity, float radius = 0.05f) {
        world = CreateWorld(0, gravity);
        system = CreateParticleSystem(world, radius, 1.0f, 1.0f, 0);
    }
    ~Scene() { End(world); }
    void Run(int steps, int iterations = 3) {
        for (int i = 0; i < steps; ++i)
            StepWithParticleIterations(world, kStep, 6, 2, iterations);
    }
};

// Distance between the smallest and the largest value. v must not be empty, because both iterators
// are dereferenced.
float Extent(const std::vector<float>& v) {
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}

float Mean(const std::vector<float>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0f) / v.size();
}

// A block dropped onto the floor of a wide container; returns its particles afterwards.
Particles Dropped(int32_t flags, int steps = 120) {
    Scene s(-9.81f);
    Container(s.world, -4, 0, 4, 4, 0);
    // The block is one unit wide and starts half a unit above the floor, 3.5 from either wall,
    // which leaves water room to spread.
    WaterBlock(s.system, -0.5f, 0.5f, 0.5f, 1.5f, flags);
    s.Run(steps);
    // The result is used after s has ended its world on return, so it has to hold its own copy of
    // the values.
    return Read(s.system);
}

} // namespace

TEST(ParticleFlags, WallParticlesStayPutAndZombiesGoAtTheNextStep) {
    Scene s(-9.81f);
    CreateParticleInSystem(s.system, kWall, 1, 2, 0, 0, 0, 0, 0, 0, 0);
    CreateParticleInSystem(s.system, kZombie, 3, 2, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(GetNumberOfParticles(s.system), 2);
    s.Run(30);
    ASSERT_EQ(GetNumberOfParticles(s.system), 1);
    const Particles p = Read(s.system);
    // The comparison is exact because a wall particle may not drift at all under gravity. x = 1
    // also shows that the survivor is not the zombie created at x = 3.
    EXPECT_EQ(p.x[0], 1.0f);
    EXPECT_EQ(p.y[0], 2.0f);
}

TEST(ParticleFlags, SpringAndElasticBlocksKeepTheirShapeWhereWaterSpreads) {
    const float water = Extent(Dropped(0).x);
    const float spring = Extent(Dropped(kSpring).x);
    const float elastic = Extent(Dropped(kElastic).x);
    // The block starts about 1 wide, so water must at least double its width, while 1.4 leaves the
    // other two some room to deform on landing.
    EXPECT_GT(water, 2.0f);
    EXPECT_LT(spring, 1.4f);
    EXPECT_LT(elastic, 1.4f);
}

TEST(ParticleFlags, PowderAndStaticPressurePileHigherThanWater) {
    // These runs last twice the default number of steps. With the floor at y = 0, the mean y
    // stands in for the height of the pile.
    const float water = Mean(Dropped(0, 240).y);
    const float powder = Mean(Dropped(kPowder, 240).y);
    const float pressure = Mean(Dropped(kStaticPressure, 240).y);
    EXPECT_GT(powder, water);
    EXPECT_GT(pressure, water);
}

TEST(ParticleFlags, ViscousParticlesLoseTheirShearFaster) {
    // Slides two slabs past each other at +1 and -1 without gravity. The result is the mean speed
    // kept in the direction of launch, which is 1 at the start.
    auto shear = [](int32_t flags) {
        Scene s(0.0f);
        // Rows one stride apart across the interface: touching, never coincident.
        LfHandle top = GetBoxShapeDef(2, 0.3f, 0, 0.18f, 0);
        LfHandle bottom = GetBoxShapeDef(2, 0.35f, 0, -0.155f, 0);
        CreateParticleGroup(s.system, flags, 0, 0, 1, 0, 1, 0, top, 0, 0, 0, 255, 0, 0, 0);
        CreateParticleGroup(s.system, flags, 0, 0, 1, 0, -1, 0, bottom, 0, 0, 0, 255, 0, 0, 0);
        s.Run(10);
        const Particles p = Read(s.system);
        // The stride is 0.75 * 0.1 = 0.075, so 0.0375 lies midway between the two facing rows.
        // Above it vx counts as it is, below it negated: a lower particle at -0.9 adds 0.9. The
        // side is judged by where the particle is after the run.
        float relative = 0;
        for (size_t i = 0; i < p.Size(); ++i)
            relative += p.y[i] > 0.0375f ? p.vx[i] : -p.vx[i];
        return relative / p.Size();
    };
    const float water = shear(0), viscous = shear(kViscous);
    EXPECT_GT(water, 0.9f);
    // The bound is relative to the water run: if water keeps 0.95, viscous particles must end
    // below 0.76.
    EXPECT_LT(viscous, 0.8f * water);
}

TEST(ParticleFlags, RepulsiveGroupsPushEachOtherApart) {
    auto gap = [](int32_t flags) {
        Scene s(0.0f);
        WaterBlock(s.system, -1, 0, 0, 1, flags);
        // The blocks start 0.07 apart, less than the particle diameter of 0.1, so their facing
        // edges can interact from the first step.
        WaterBlock(s.system, 0.07f, 0, 1.07f, 1, flags);
        s.Run(30);
        const Particles p = Read(s.system);
        // Splitting at the middle takes the first half for the left block. That needs equal
        // particle counts in both blocks and particles listed in order of creation.
        const size_t half = p.Size() / 2;
        return Mean(std::vector<float>(p.x.begin() + half, p.x.end())) -
               Mean(std::vector<float>(p.x.begin(), p.x.begin() + half));
    };
    EXPECT_GT(gap(kRepulsive), gap(0) + 0.05f);
}

TEST(ParticleFlags, TensileDropletsHoldTogetherAndColoursMix) {
    Scene s(0.0f);
    LfHandle circle = GetCircleShapeDef(0.4f, 0, 0);
    CreateParticleGroup(s.system, kTensile | kColorMixing, 0, 0, 1, 0, 0, 0, circle, 255, 0, 0, 255, 0, 0, 0);
    LfHandle right = GetCircleShapeDef(0.4f, 0.8f, 0);
    CreateParticleGroup(s.system, kTensile | kColorMixing, 0, 0, 1, 0, 0, 0, right, 0, 0, 255, 255, 0, 0, 0);
    s.Run(120);
    const Particles p = Read(s.system);
    // Two circles of radius 0.4 centred at 0 and 0.8 span 1.6 at the start, so the droplets may
    // grow by less than 0.4.
    EXPECT_LT(Extent(p.x), 2.0f);
    const float* colours = GetParticlesDetails(s.system, 0, 1, 0, 0, 0, 0);
    const int32_t n = static_cast<int32_t>(colours[0]);
    int mixed = 0;
    // Four colour floats per particle follow the count, so particle 2 has red at 9 and blue at 11.
    // One group starts without blue and the other without red, so a particle with both has mixed.
    for (int32_t i = 0; i < n; ++i)
        if (colours[1 + 4 * i] > 0 && colours[3 + 4 * i] > 0)
            ++mixed; // some red and some blue
    EXPECT_GT(mixed, 0);
}

TEST(ParticleFlags, ABarrierLineStopsFastWater) {
    Scene s(0.0f);
    LfHandle line = GetEdgeShapeDef(1.0f, -1.5f, 1.0f, 2.5f);
    ASSERT_NE(CreateParticleGroup(s.system, kBarrier | kWall, 0, 0, 1, 0, 0, 0, line, 0, 0, 0, 255, 0, 0, 1),
              nullptr);
    LfHandle block = GetBoxShapeDef(0.6f, 0.6f, 0.0f, 0.5f, 0);
    // At speed 6 the block would cover about 6 units in the 60 steps, far beyond the line at x =
    // 1, if nothing stopped it.
    CreateParticleGroup(s.system, 0, 0, 0, 1, 0, 6.0f, 0, block, 0, 0, 0, 255, 0, 0, 2);
    s.Run(60);
    const float* buf = GetParticlesDetails(s.system, 1, 0, 0, 0, 0, 1);
    const int32_t n = static_cast<int32_t>(buf[0]);
    float furthest = -10;
    // The buffer holds the count n, then n pairs of x and y, then n user values. With n = 3,
    // particle 1 has its x at 3 and its user value at 8. The value 2 picks the water and skips the
    // barrier's own particles.
    for (int32_t i = 0; i < n; ++i)
        if (buf[1 + 2 * n + i] == 2.0f)
            furthest = std::max(furthest, buf[1 + 2 * i]);
    EXPECT_LT(furthest, 1.0f);
}

TEST(ParticleFlags, ListenerFlagsRecordBeginningContacts) {
    Scene s(-9.81f);
    LfHandle listener = SetContactListener(s.world);
    BoxBody(s.world, 0, 0, -0.5f, 10, 1, 3, 0, nullptr, 4);
    CreateParticleInSystem(s.system, kFixtureListener, 0, 0.3f, 0, 0, 0, 0, 0, 0, 0);
    CreateParticleInSystem(s.system, kParticleListener, 2, 0.0f, 0, 0, 0, 0, 0, 0, 0);
    // It starts 0.3 from its neighbour, beyond the contact distance of 0.1, and moves towards it,
    // so the contact begins during the run.
    CreateParticleInSystem(s.system, 0, 2.3f, 0.0f, -1, 0, 0, 0, 0, 0, 0);
    SetParticleSystemIndex(s.system, 7);
    int fixtureRecords = 0, particleRecords = 0;
    std::vector<float> firstFix;
    for (int i = 0; i < 60; ++i) {
        s.Run(1);
        const float* buf = UpdateContactListener(listener);
        const int32_t nff = buf[0], npf = buf[1], npp = buf[2];
        // Three counts come first, then 11 floats for each fixture pair, then the particle and
        // fixture records. Only the first such record is kept.
        if (npf && firstFix.empty())
            firstFix.assign(buf + 3 + 11 * nff, buf + 3 + 11 * nff + 6);
        fixtureRecords += npf;
        particleRecords += npp;
    }
    // One record each over 60 polled steps: a contact that lasts is not reported again, and the
    // unflagged fall of the other particles adds none.
    EXPECT_EQ(fixtureRecords, 1);
    EXPECT_EQ(particleRecords, 1);
    ASSERT_EQ(firstFix.size(), 6u);
    EXPECT_EQ(std::vector<float>(firstFix.begin(), firstFix.begin() + 4), (std::vector<float>{7, 0, 3, 4}));
    EXPECT_NEAR(firstFix[5], -1.0f, 1e-3f);
}

TEST(ParticleFlags, ParticlesPushBodiesAndForcesPushParticles) {
    Scene s(0.0f);
    LfHandle box = BoxBody(s.world, 1, 2, 0, 0.5f, 0.5f, 1, 1.0f);
    LfHandle block = GetBoxShapeDef(1, 1, 0, 0, 0);
    CreateParticleGroup(s.system, 0, 0, 0, 1, 0, 4.0f, 0, block, 0, 0, 0, 255, 0, 0, 0);
    // The water's front has 1.25 to cover at speed 4, about 19 steps, which leaves some 11 steps
    // for pushing the box.
    s.Run(30);
    EXPECT_GT(GetBodyLinearVelocity(box)[0], 0.2f);

    Scene f(0.0f, 0.1f);
    CreateParticleInSystem(f.system, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const std::vector<int32_t> one = Indices({0});
    ApplyForceToSelectedParticles(f.system, one.data(), 2.25f, 0);
    // Four particle iterations are used, yet the expected speed has no factor for them: the force
    // must act for one kStep in total.
    f.Run(1, 4);
    // mass = (0.75 * diameter)^2 = 0.0225: dv = F dt / m.
    EXPECT_NEAR(Read(f.system).vx[0], 2.25f * kStep / 0.0225f, 1e-3f);
}

TEST(ParticleFlags, AReactiveParticleBondsToWhatItTouches) {
    auto separation = [](int32_t flags) {
        Scene s(0.0f);
        // Both particles are springs in either run, so the extra flag on the first one is the only
        // difference. At 0.08 apart they already touch.
        CreateParticleInSystem(s.system, flags | kSpring, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        CreateParticleInSystem(s.system, kSpring, 0.08f, 0, 0, 0, 0, 0, 0, 0, 0);
        s.Run(2); // they touch and, when reactive, bond
        const std::vector<int32_t> second = Indices({1});
        // At radius 0.05 the mass is 0.075^2 = 0.005625, so an impulse of 0.01125 adds a speed of
        // 2. Unbonded, the second particle soon passes 0.3.
        ApplyLinearImpulseToSelectedParticles(s.system, second.data(), 0.0225f * 0.5f, 0);
        s.Run(60);
        const Particles p = Read(s.system);
        return std::hypot(p.x[1] - p.x[0], p.y[1] - p.y[0]);
    };
    EXPECT_LT(separation(4096), 0.15f);
    EXPECT_GT(separation(0), 0.3f);
}
