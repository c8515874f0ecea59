// The binding driving the real physics library: lookups at first call, every result-buffer layout
// read from real scenes, the two composite operations, and zero and stale handles.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/api/HYAPIBody.h"
#include "physics/api/HYAPIContacts.h"
#include "physics/api/HYAPIFixture.h"
#include "physics/api/HYAPIJoint.h"
#include "physics/api/HYAPIParticleGroups.h"
#include "physics/api/HYAPIParticleSystems.h"
#include "physics/api/HYAPIParticles.h"
#include "physics/api/HYAPIRaycast.h"
#include "physics/api/HYAPIShape.h"
#include "physics/api/HYAPIUtility.h"
#include "physics/api/HYAPIWorld.h"
#include "physics/api/HYNativeBuffers.h"
#include "physics/api/HYNativeLibrary.h"
#include "platform/runtime/Exceptions.h"

using namespace Orbina::Physics;

namespace {

// Calls the binding against the real library and checks what HYNativeBuffers makes of the buffers
// it returns. A case creates a world, fills it with bodies, fixtures or particles, steps it where
// contacts are needed, reads the records and ends the world. The indices given at creation come
// back in the records, so each object gets its own number where a case has to tell them apart.
// Buffers of varying length start with their counts, which the size checks use. Ending a world
// makes the handles taken from it stale.
constexpr float kStep = 1.0f / 60.0f;
constexpr std::int32_t kDynamic = static_cast<std::int32_t>(HYBodyTypes::Dynamic);
constexpr std::int32_t kStatic = static_cast<std::int32_t>(HYBodyTypes::Static);
constexpr std::int32_t kParticleContactListener = 32768;

// Puts the number of points in front of the coordinates, the form the shape calls expect: {0, 0,
// 3, 0, 0, 3} becomes {3, 0, 0, 3, 0, 0, 3}. Coordinates must come in pairs, because the binding
// refuses an array whose length does not fit its count.
std::vector<float> Verts(std::initializer_list<float> xy) {
    std::vector<float> v{static_cast<float>(xy.size() / 2)};
    v.insert(v.end(), xy.begin(), xy.end());
    return v;
}

// Each case runs in its own process; a process whose binding already opened another file (the
// scripted stand-in) cannot reach the real library any more.
class RealLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // The path is empty for the default library, so the case is skipped only when some other
        // file was opened.
        if (HYNativeLibrary::IsLoaded() && !HYNativeLibrary::LibraryPath().empty())
            GTEST_SKIP() << "the binding opened another library in this process";
    }

    // Makes a body with one box fixture centred on it. The index marks the body and fixtureIndex
    // the fixture, and contact and ray records report both. A box at y = -0.5 with height 1 has
    // its top edge at y = 0.
    NativeHandle Box(NativeHandle world, std::int32_t type, float x, float y, float w, float h,
                     std::int32_t index, std::int32_t fixtureIndex = 0) {
        NativeHandle body =
            HYAPIBody::CreateBody(world, type, x, y, 0, 0.1f, 0.1f, true, false, false, 1, index);
        const float hw = w / 2, hh = h / 2;
        // The corners run counter-clockwise from the lower left. For width and height 1 they lie
        // at -0.5 and 0.5 around the body's origin.
        NativeHandle shape = HYAPIShape::GetPolygonShapeDef(Verts({-hw, -hh, hw, -hh, hw, hh, -hw, hh}));
        HYAPIFixture::AddFixture(body, static_cast<std::int32_t>(HYShapeTypes::Box), shape,
                                 type == kStatic ? 0.0f : 1.0f, 0.5f, 0, false, fixtureIndex);
        return body;
    }

    // Steps of 1/60 of a second with fixed iteration counts, so 60 steps are one second of
    // simulated time.
    void Run(NativeHandle world, int steps) {
        for (int i = 0; i < steps; ++i)
            HYAPIWorld::StepWithParticleIterations(world, kStep, 8, 3, 2);
    }
};

} // namespace

TEST_F(RealLibrary, NothingIsLookedUpBeforeTheFirstCall) {
    // The test executable does not link the library: it is opened when the first function is called.
    EXPECT_FALSE(HYNativeLibrary::IsLoaded());
    // RTLD_NOLOAD gives a handle only if the file is already loaded, so the probe can't load the
    // library itself.
    EXPECT_EQ(dlopen(HYNativeLibrary::DefaultFileName().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    NativeHandle world = HYAPIWorld::CreateWorld(0, -10);
    EXPECT_NE(world, nullptr);
    EXPECT_TRUE(HYNativeLibrary::IsLoaded());
    void* module = dlopen(HYNativeLibrary::DefaultFileName().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(module, nullptr);
    // A successful dlopen takes a reference even with RTLD_NOLOAD, so it has to be given back.
    if (module)
        dlclose(module);
    EXPECT_EQ(HYAPIWorld::End(world), 1);
    // End gives 1 for a live world and 0 once it is gone, so a second call does no harm.
    EXPECT_EQ(HYAPIWorld::End(world), 0);
}

TEST_F(RealLibrary, WorldSettingsAndBodyStateCrossAsBools) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, -10);
    // Set to false and then to true, so that a getter stuck on either value fails.
    HYAPIWorld::SetAllowSleeping(world, false);
    EXPECT_FALSE(HYAPIWorld::GetAllowSleeping(world));
    HYAPIWorld::SetAllowSleeping(world, true);
    EXPECT_TRUE(HYAPIWorld::GetAllowSleeping(world));
    HYAPIWorld::SetWorldGravity(world, 1, -2);
    EXPECT_TRUE(
        HYNativeBuffers::ReadVector2(HYAPIWorld::GetWorldGravity(world)).Equals(Engine::Vector2(1, -2)));

    NativeHandle body = Box(world, kDynamic, 0, 0, 1, 1, 3);
    EXPECT_TRUE(HYAPIBody::GetBodyActive(body));
    EXPECT_TRUE(HYAPIBody::GetBodyAwake(body));
    HYAPIBody::SetBodyActive(body, false);
    EXPECT_FALSE(HYAPIBody::GetBodyActive(body));
    HYAPIBody::SetBodyIsBullet(body, true);
    EXPECT_TRUE(HYAPIBody::GetBodyIsBullet(body));
    // The user data of a body is the index it was created with.
    EXPECT_EQ(HYAPIBody::GetBodyUserData(body), 3);
    HYAPIWorld::End(world);
}

TEST_F(RealLibrary, BodyPosesComeInTheOrderOfTheHandlesPassed) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, 0);
    NativeHandle a = Box(world, kDynamic, 1.5f, -2, 1, 1, 10);
    // Gets its angle of 0.25 at creation, while the other body is turned afterwards, so the poses
    // cover both ways of setting it.
    NativeHandle b = HYAPIBody::CreateBody(world, 2, 3, 4, 0.25f, 0, 0, true, false, false, 1, 11);
    HYAPIBody::SetBodyTransform(a, 1.5f, -2, 0.5f);
    // The second body is named first, so poses sorted by creation would fail. Only two of the
    // three entries are asked for, and the null handle at the end is not among them.
    const std::vector<NativeHandle> handles = {b, a, nullptr};
    const auto poses = HYNativeBuffers::ReadBodyPoses(HYAPIBody::GetAllBodyInfo(handles, 2), 2);
    ASSERT_EQ(poses.size(), 2u);
    EXPECT_EQ(poses[0].x, 3);
    EXPECT_EQ(poses[0].y, 4);
    // Exact comparison works because 0.25, 0.5 and 1.5 have exact float values.
    EXPECT_EQ(poses[0].angle, 0.25f);
    EXPECT_EQ(poses[1].x, 1.5f);
    EXPECT_EQ(poses[1].angle, 0.5f);
    // Four entries are asked of an array of three. The binding refuses that with an exception, so
    // nothing is read past the end.
    EXPECT_THROW(HYAPIBody::GetAllBodyInfo(handles, 4), Runtime::ArgumentOutOfRangeException);
    HYAPIWorld::End(world);
}

TEST_F(RealLibrary, CompositeOperationsListFixturesAndGiveTheCentroid) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, 0);
    NativeHandle body = Box(world, kDynamic, 0, 0, 1, 1, 0, 0);
    NativeHandle circle =
        HYAPIFixture::AddFixture(body, static_cast<std::int32_t>(HYShapeTypes::Circle),
                                 HYAPIShape::GetCircleShapeDef(0.5f, 1, 0), 1, 0, 0, true, 1);
    const std::vector<NativeHandle> fixtures = HYAPIBody::GetBodyFixturesList(body);
    ASSERT_EQ(fixtures.size(), 2u);
    // The list follows the order in which the fixtures were added: the box with index 0, then the
    // circle with index 1.
    EXPECT_EQ(fixtures[1], circle);
    EXPECT_EQ(HYAPIFixture::GetFixtureUserData(fixtures[0]), 0);
    EXPECT_EQ(HYAPIFixture::GetFixtureUserData(fixtures[1]), 1);
    EXPECT_TRUE(HYAPIFixture::GetFixtureIsSensor(circle));
    // The group index is negative and the mask has its top bit set. Read as a signed 16-bit value,
    // 0xfff0 would come back as -16 and not as 65520.
    HYAPIFixture::SetFixtureFilterData(circle, -3, 0x0004, 0xfff0);
    EXPECT_EQ(HYAPIFixture::GetFixtureGroupIndex(circle), -3);
    EXPECT_EQ(HYAPIFixture::GetFixtureCategoryBits(circle), 0x0004);
    EXPECT_EQ(HYAPIFixture::GetFixtureMaskBits(circle), 0xfff0);

    NativeHandle tri = HYAPIShape::GetPolygonShapeDef(Verts({0, 0, 3, 0, 0, 3}));
    // The centroid of a triangle is the mean of its corners: x = (0 + 3 + 0) / 3 = 1 and y = (0 +
    // 0 + 3) / 3 = 1.
    const Engine::Vector2 c = HYAPIShape::GetPolygonShapeCentroid(tri);
    EXPECT_NEAR(c.x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.y, 1.0f, 1e-5f);
    EXPECT_EQ(HYAPIUtility::ReleaseShape(tri), 1);
    HYAPIWorld::End(world);
}

TEST_F(RealLibrary, ContactsOfAStepAndTheBodiesTouching) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, -9.81f);
    // Set before the first step, so that the contact is caught when it begins.
    NativeHandle listener = HYAPIContacts::SetContactListener(world);
    NativeHandle ground = Box(world, kStatic, 0, -0.5f, 20, 1, 7, 3);
    // The ground's top edge is at y = 0 and this box's lower edge at 0.5, so it falls half a unit.
    // That takes about 0.32 seconds or 20 steps, well within the 120 allowed.
    NativeHandle box = Box(world, kDynamic, 0, 1, 1, 1, 8, 5);
    HYNativeContacts first;
    for (int i = 0; i < 120 && first.fixtureFixture.empty(); ++i) {
        Run(world, 1);
        // Read after every single step, so the loop ends with the step in which the contact began.
        first = HYNativeBuffers::ReadContacts(HYAPIContacts::UpdateContactListener(listener));
    }
    ASSERT_EQ(first.nFF, 1);
    // Three counts and one fixture record of 11 words make 14.
    EXPECT_EQ(first.words.size(), 14u);
    const HYNativeFixtureContact& r = first.fixtureFixture[0];
    // Which body comes as A is left open: 7 + 8 is 15 either way.
    EXPECT_EQ(r.bodyAIndex + r.bodyBIndex, 15);
    EXPECT_EQ(r.fixtureAIndex, r.bodyAIndex == 7 ? 3 : 5); // each body's fixture follows it
    // The sign of the normal depends on which body is A, so only its size is checked.
    EXPECT_NEAR(std::fabs(r.normal.y), 1.0f, 1e-4f);
    EXPECT_TRUE(r.isTouching);

    // An index array starts with its count, so {1, 7} means one touching body, the ground with
    // index 7.
    EXPECT_EQ(HYNativeBuffers::ReadIndexArray(HYAPIBody::GetBodyContacts(box)),
              (std::vector<std::int32_t>{1, 7}));
    EXPECT_EQ(HYNativeBuffers::ReadIndexArray(HYAPIBody::GetBodyContacts(ground)),
              (std::vector<std::int32_t>{1, 8}));

    // The end of the contact: a record whose touching flag is 0.
    HYAPIBody::SetBodyTransform(box, 0, 5, 0);
    Run(world, 1);
    const HYNativeContacts end =
        HYNativeBuffers::ReadContacts(HYAPIContacts::UpdateContactListener(listener));
    ASSERT_EQ(end.fixtureFixture.size(), 1u);
    EXPECT_FALSE(end.fixtureFixture[0].isTouching);
    // No touching body is left, and the array is just its count of 0.
    EXPECT_EQ(HYNativeBuffers::ReadIndexArray(HYAPIBody::GetBodyContacts(box)),
              (std::vector<std::int32_t>{0}));
    HYAPIWorld::End(world);
}

TEST_F(RealLibrary, ParticleParticleContactRecordsFollowTheFixtureRecords) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, 0);
    NativeHandle listener = HYAPIContacts::SetContactListener(world);
    NativeHandle system = HYAPIParticleSystems::CreateParticleSystem(world, 0.1f, 1, 1, 0);
    // Changes the index from the 0 given at creation, so the record below must show the new value.
    HYAPIParticleSystems::SetParticleSystemIndex(system, 4);
    // Only this one of the two particles carries the listener flag, and that is enough for the
    // pair to be reported.
    HYAPIParticles::CreateParticleInSystem(system, kParticleContactListener, 0, 0, 0, 0, 0, 0, 0, 255, 0);
    // Starts half a unit to the right and moves left at speed 1, so the two meet within the 60
    // steps.
    HYAPIParticles::CreateParticleInSystem(system, 0, 0.5f, 0, -1, 0, 0, 0, 0, 255, 0);
    std::vector<HYNativeParticleParticleContact> pairs;
    for (int i = 0; i < 60; ++i) {
        Run(world, 1);
        const HYNativeContacts c =
            HYNativeBuffers::ReadContacts(HYAPIContacts::UpdateContactListener(listener));
        // Three counts, then 11 words for a fixture pair, 6 for a particle with a fixture and 3
        // for a particle pair. A step that reports just the one pair has 6 words.
        EXPECT_EQ(c.words.size(), 3u + 11 * c.nFF + 6 * c.nPF + 3 * c.nPP);
        pairs.insert(pairs.end(), c.particleParticle.begin(), c.particleParticle.end());
    }
    // One record over all 60 steps: the pair is reported when the contact begins and not again in
    // each step.
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].particleSystemIndex, 4);
    // The particles have indices 0 and 1, in either order.
    EXPECT_EQ(pairs[0].particleAIndex + pairs[0].particleBIndex, 1);
    HYAPIWorld::End(world);
}

TEST_F(RealLibrary, RayCastsReportFixtureHitsThenTheParticleHit) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, 0);
    // This box spans y from -0.5 to 0.5 and the next one from 2.5 to 3.5, with the particle above
    // them at y = 6. One vertical ray therefore meets all three.
    Box(world, kStatic, 0, 0, 1, 1, 1, 2);
    Box(world, kStatic, 0, 3, 1, 1, 4, 5);
    NativeHandle system = HYAPIParticleSystems::CreateParticleSystem(world, 0.1f, 1, 1, 6);
    HYAPIParticles::CreateParticleInSystem(system, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0);

    const std::int32_t every = static_cast<std::int32_t>(HYRaycastModes::HitEverything);
    const HYNativeRaycast none =
        HYNativeBuffers::ReadRaycast(HYAPIRaycast::RaycastWorld(world, 5, 5, 6, 6, every, true));
    // A ray that hits nothing still gives its two counts.
    EXPECT_EQ(none.words, (std::vector<float>{0, 0}));

    const HYNativeRaycast all =
        HYNativeBuffers::ReadRaycast(HYAPIRaycast::RaycastWorld(world, 0, 10, 0, -10, every, true));
    ASSERT_EQ(all.nFix, 2);
    ASSERT_EQ(all.nPart, 1);
    // Two counts and three hits of 7 words each make 23.
    EXPECT_EQ(all.words.size(), 2u + 21);
    EXPECT_FALSE(all.hits[0].isParticle);
    EXPECT_FALSE(all.hits[1].isParticle);
    // The particle is the first thing the downward ray meets, yet it comes last, since the records
    // are ordered by kind and not by distance.
    const HYNativeRaycastHit& p = all.hits[2];
    EXPECT_TRUE(p.isParticle);
    // For a particle the parent is its system, with index 6. For a fixture it is the body.
    EXPECT_EQ(p.parentIndex, 6);
    EXPECT_EQ(p.index, 0);
    EXPECT_NEAR(p.point.y, 6.1f, 1e-4f);
    // The ray runs 20 units down from y = 10 and meets the particle's edge at 6.1, so the fraction
    // is 3.9 / 20 = 0.195.
    EXPECT_NEAR(p.fraction, (10 - 6.1f) / 20, 1e-4f);

    const HYNativeRaycast withoutParticles =
        HYNativeBuffers::ReadRaycast(HYAPIRaycast::RaycastWorld(world, 0, 10, 0, -10, every, false));
    EXPECT_EQ(withoutParticles.nPart, 0);
    const HYNativeRaycast nearest = HYNativeBuffers::ReadRaycast(HYAPIRaycast::RaycastWorld(
        world, 0, -10, 0, 10, static_cast<std::int32_t>(HYRaycastModes::FindNearest), true));
    ASSERT_EQ(nearest.hits.size(), 1u);
    // Coming from below, the ray first meets the underside of the lower box at y = -0.5. That is
    // body 1 with fixture 2, and the normal points back down at the ray's start.
    EXPECT_EQ(nearest.hits[0].parentIndex, 1);
    EXPECT_EQ(nearest.hits[0].index, 2);
    EXPECT_TRUE(nearest.hits[0].normal.Equals(Engine::Vector2(0, -1)));
    HYAPIWorld::End(world);
}

TEST_F(RealLibrary, ParticleDetailsForThreeParticlesWithPositionsAndColours) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, 0);
    NativeHandle system = HYAPIParticleSystems::CreateParticleSystem(world, 0.1f, 1, 1, 3);
    // The particles differ in place and colour: x is 0, 10 and 20, and red is 0, 51 and 102. Only
    // particle 1 gets a lifetime, which the selection below uses to recognise it.
    for (int i = 0; i < 3; ++i)
        HYAPIParticles::CreateParticleInSystem(system, 0, 10.0f * i, 1, 0.5f, -0.5f, 51 * i, 20, 30, 255,
                                               i == 1 ? 2.0f : 0.0f);
    ASSERT_EQ(HYAPIParticleSystems::GetNumberOfParticles(system), 3);

    // Must name the same columns as the flags of the call. The reader is told them separately, and
    // a mismatch would shift the columns it reads.
    const HYNativeParticleColumns pc{.position = true, .color = true};
    const HYNativeParticleDetails d = HYNativeBuffers::ReadParticleDetails(
        HYAPIParticleSystems::GetParticlesDetails(system, true, true, false, false, false, false), pc);
    // One count, then two position and four colour values for each of three particles: 1 + 3 * 6 =
    // 19.
    ASSERT_EQ(d.Words().size(), 19u);
    EXPECT_TRUE(d.Position(2).Equals(Engine::Vector2(20, 1)));
    // Colours go in as 0 to 255 and come back as 0 to 1, so 102 reads as 0.4.
    EXPECT_FLOAT_EQ(d.Color(2).r, 102.0f / 255);
    EXPECT_FLOAT_EQ(d.Color(2).a, 1.0f);

    const HYNativeParticleDetails bare = HYNativeBuffers::ReadParticleDetails(
        HYAPIParticleSystems::GetParticlesDetails(system, false, false, false, false, false, false), {});
    EXPECT_EQ(bare.Count(), 3);
    // With no column asked for, only the count is left.
    EXPECT_EQ(bare.Words(), (std::vector<float>{3}));

    // Selected particles come in the order of the index array.
    const std::vector<std::int32_t> order = {2, 1, 0};
    const HYNativeParticleColumns lv{.age = true, .velocity = true};
    // The leading 2 in the index array is the count, not a particle. Particles 1 and 0 are asked
    // for, in that order.
    const HYNativeParticleDetails sel = HYNativeBuffers::ReadParticleDetails(
        HYAPIParticles::GetSelectedParticlesDetails(system, order, false, false, true, false, true, false),
        lv);
    ASSERT_EQ(sel.Count(), 2);
    // One count, then one lifetime and two velocity values for each of two particles: 7 words.
    EXPECT_EQ(sel.Words().size(), 1u + 2 * 3);
    EXPECT_EQ(sel.Lifetime(0), 2.0f); // particle 1
    EXPECT_TRUE(sel.Velocity(1).Equals(Engine::Vector2(0.5f, -0.5f)));
    HYAPIWorld::End(world);
}

TEST_F(RealLibrary, GroupsShapeQueriesAndParticleContacts) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, -10);
    Box(world, kStatic, 0, -0.5f, 10, 1, 4, 6);
    NativeHandle system = HYAPIParticleSystems::CreateParticleSystem(world, 0.1f, 1, 1, 2);
    NativeHandle shape = HYAPIShape::GetBoxShapeDef(1, 0.3f, 0, 0.15f, 0);
    NativeHandle group = HYAPIParticleGroups::CreateParticleGroup(system, 0, 0, 0, 1, 0, 0.5f, 0, shape, 50,
                                                                  100, 200, 255, 0, 0, 9);
    // The shape is only needed to fill the group, and the group is used on without it.
    HYAPIUtility::ReleaseShape(shape);
    ASSERT_NE(group, nullptr);
    const Engine::Vector2 start =
        HYNativeBuffers::ReadVector2(HYAPIParticleGroups::GetParticleGroupPosition(group));
    // A group's position is the origin of its own frame, which starts at the world's origin.
    EXPECT_TRUE(start.Equals(Engine::Vector2(0, 0)));
    EXPECT_NEAR(HYNativeBuffers::ReadVector2(HYAPIParticleGroups::GetParticleGroupVelocity(group)).x, 0.5f,
                1e-4f);
    // Half a second under gravity, so that the particles lie on the ground and on each other when
    // the contacts are read.
    Run(world, 30);
    // Kept for the end of the case, where the destroyed particles are subtracted from it.
    const std::int32_t n = HYAPIParticleSystems::GetNumberOfParticles(system);
    ASSERT_GT(n, 10);

    // Layout 5, handed back whole as an index array.
    NativeHandle half = HYAPIShape::GetBoxShapeDef(1.0f, 2.0f, 0, 0, 0);
    const std::vector<std::int32_t> inside =
        HYNativeBuffers::ReadIndexArray(HYAPIParticleSystems::GetParticlesInShape(system, half, 0.5f, 0, 0));
    ASSERT_GT(inside[0], 0);
    // The first word is the count, so the array is one longer than the number of particles found.
    // The binding checks this when the array is passed back in.
    ASSERT_EQ(inside.size(), static_cast<std::size_t>(inside[0]) + 1);
    EXPECT_NO_THROW(HYAPIParticles::ApplyForceToSelectedParticles(system, inside, 1, 0));
    const HYNativeParticleDetails ud = HYNativeBuffers::ReadParticleDetails(
        HYAPIParticles::GetSelectedParticlesDetails(system, inside, false, false, false, false, false, true),
        {.userdata = true});
    ASSERT_EQ(ud.Count(), inside[0]);
    // The particles were made with the group and carry the user data 9 given to it.
    for (std::int32_t k = 0; k < ud.Count(); ++k)
        EXPECT_EQ(ud.UserData(k), 9);
    const std::vector<std::int32_t> none =
        HYNativeBuffers::ReadIndexArray(HYAPIParticleSystems::GetParticlesInShape(system, half, 50, 50, 0));
    // Nothing lies around (50, 50), so only the count comes back.
    EXPECT_EQ(none, (std::vector<std::int32_t>{0}));

    // Layouts 7 and 8.
    const auto bodies = HYNativeBuffers::ReadParticleBodyContacts(
        HYAPIParticleSystems::GetParticleSystemBodyContacts(system));
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(bodies[0].particleUserData, 9);
    EXPECT_EQ(bodies[0].bodyIndex, 4);
    EXPECT_EQ(bodies[0].fixtureIndex, 6);
    // The ground is below the particle and the normal points down, from the particle towards the
    // body.
    EXPECT_NEAR(bodies[0].normal.y, -1.0f, 1e-3f);
    EXPECT_GT(bodies[0].weight, 0.0f);
    const auto pairs =
        HYNativeBuffers::ReadParticleContacts(HYAPIParticleSystems::GetParticleSystemContacts(system));
    ASSERT_FALSE(pairs.empty());
    EXPECT_NE(pairs[0].particleAIndex, pairs[0].particleBIndex);
    EXPECT_EQ(pairs[0].particleAUserData, 9);
    EXPECT_EQ(pairs[0].particleBUserData, 9);

    // No step has run since the query, so the same shape at the same place must cover as many
    // particles as it found then.
    EXPECT_EQ(HYAPIParticleSystems::DestroyParticlesInShape(system, half, 0.5f, 0, 0, false), inside[0]);
    // Destroyed particles are only marked at first and leave the system in the next step, so the
    // count is read after one.
    Run(world, 1);
    EXPECT_EQ(HYAPIParticleSystems::GetNumberOfParticles(system), n - inside[0]);
    HYAPIWorld::End(world);
}

TEST_F(RealLibrary, JointsAreMadeSetAndReadBack) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, -10);
    NativeHandle ground = Box(world, kStatic, 0, 0, 1, 1, 0);
    NativeHandle arm = Box(world, kDynamic, 1, 0, 1, 1, 1);
    // The two anchors meet in one world point: 0 + 0.5 on the ground and 1 - 0.5 on the arm both
    // give x = 0.5. The joint thus starts without a pull.
    NativeHandle joint = HYAPIJoint::CreateRevoluteJoint(world, ground, arm, 0.5f, 0, -0.5f, 0, true);
    ASSERT_NE(joint, nullptr);
    HYAPIJoint::SetRevoluteJointLimits(joint, -0.25f, 0.5f);
    HYAPIJoint::EnableRevoluteJointMotor(joint, true);
    EXPECT_TRUE(HYAPIJoint::IsRevoluteJointMotorEnabled(joint));
    HYAPIJoint::EnableRevoluteJointMotor(joint, false);
    EXPECT_FALSE(HYAPIJoint::IsRevoluteJointMotorEnabled(joint));
    // The limits were set as lower, then upper. Their sizes differ, so swapped values would show.
    EXPECT_EQ(HYAPIJoint::GetRevoluteJointUpperLimit(joint), 0.5f);
    EXPECT_EQ(HYAPIJoint::GetRevoluteJointLowerLimit(joint), -0.25f);
    EXPECT_TRUE(HYAPIJoint::GetJointCollideConnected(joint));
    HYAPIJoint::DeleteJoint(world, joint);
    // The limit was 0.5 before the joint was deleted, so 0 is the answer for a dead handle and not
    // a leftover.
    EXPECT_EQ(HYAPIJoint::GetRevoluteJointUpperLimit(joint), 0.0f);
    HYAPIWorld::End(world);
}

TEST_F(RealLibrary, MismatchedArraysAreRefusedBeforeTheLibrary) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, 0);
    NativeHandle system = HYAPIParticleSystems::CreateParticleSystem(world, 0.1f, 1, 1, 0);
    HYAPIParticles::CreateParticleInSystem(system, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // The count says 3 points, which need 6 coordinates, but only 4 follow.
    const std::vector<float> shortPolygon = {3, 0, 0, 1, 0};
    EXPECT_THROW(HYAPIShape::GetPolygonShapeDef(shortPolygon), Runtime::ArgumentException);
    EXPECT_THROW(HYAPIShape::GetChainShapeDef(shortPolygon, true), Runtime::ArgumentException);
    // The count says 1 but three indices follow. An array that is too long is refused as well as
    // one that is too short.
    const std::vector<std::int32_t> longIndices = {1, 0, 0, 0};
    EXPECT_THROW(HYAPIParticles::ApplyForceToSelectedParticles(system, longIndices, 1, 1),
                 Runtime::ArgumentException);
    EXPECT_THROW(
        HYAPIParticles::GetSelectedParticlesDetails(system, longIndices, true, true, true, true, true, true),
        Runtime::ArgumentException);
    // The group handle is null, yet the array is what is reported, so the array is checked before
    // the handle matters.
    EXPECT_THROW(HYAPIParticleGroups::AreParticlesInGroup(nullptr, longIndices), Runtime::ArgumentException);
    HYAPIWorld::End(world);
}

TEST_F(RealLibrary, ZeroAndStaleHandlesReadAsNothing) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, -10);
    NativeHandle body = Box(world, kDynamic, 0, 0, 1, 1, 0);
    NativeHandle system = HYAPIParticleSystems::CreateParticleSystem(world, 0.1f, 1, 1, 0);
    NativeHandle listener = HYAPIContacts::SetContactListener(world);
    NativeHandle shape = HYAPIShape::GetCircleShapeDef(1, 0, 0);
    NativeHandle group =
        HYAPIParticleGroups::CreateParticleGroup(system, 0, 0, 0, 1, 0, 0, 0, shape, 0, 0, 0, 255, 0, 0, 1);
    // All handles must be real here, or the loop would only repeat the null case.
    ASSERT_TRUE(body && system && listener && shape && group);
    EXPECT_EQ(HYAPIWorld::End(world), 1);
    // Every handle goes into every call, also where the kind is wrong, such as a world given to a
    // body function. The cast gives nullptr the type of the others, without which the braced list
    // has no single element type.
    for (NativeHandle stale : {static_cast<NativeHandle>(nullptr), world, body, system, listener, group}) {
        EXPECT_FALSE(HYAPIBody::GetBodyAwake(stale));
        EXPECT_FALSE(HYAPIBody::GetBodyActive(stale));
        EXPECT_TRUE(HYAPIBody::GetBodyFixturesList(stale).empty());
        EXPECT_EQ(HYNativeBuffers::ReadIndexArray(HYAPIBody::GetBodyContacts(stale)),
                  (std::vector<std::int32_t>{0}));
        const HYNativeContacts c = HYNativeBuffers::ReadContacts(HYAPIContacts::UpdateContactListener(stale));
        // Three counts of 0: the reader still gets a complete buffer, only without records.
        EXPECT_EQ(c.words, (std::vector<float>{0, 0, 0}));
        EXPECT_TRUE(HYNativeBuffers::ReadRaycast(HYAPIRaycast::RaycastWorld(stale, 0, 0, 1, 1, 1, true))
                        .hits.empty());
        EXPECT_EQ(HYNativeBuffers::ReadParticleDetails(
                      HYAPIParticleSystems::GetParticlesDetails(stale, true, true, true, true, true, true),
                      {true, true, true, true, true, true})
                      .Count(),
                  0);
        EXPECT_TRUE(HYNativeBuffers::ReadParticleBodyContacts(
                        HYAPIParticleSystems::GetParticleSystemBodyContacts(stale))
                        .empty());
        EXPECT_TRUE(
            HYNativeBuffers::ReadParticleContacts(HYAPIParticleSystems::GetParticleSystemContacts(stale))
                .empty());
        EXPECT_TRUE(HYNativeBuffers::ReadVector2(HYAPIParticleGroups::GetParticleGroupPosition(stale))
                        .Equals(Engine::Vector2(0, 0)));
        EXPECT_TRUE(HYAPIShape::GetPolygonShapeCentroid(stale).Equals(Engine::Vector2(0, 0)));
        // No world, no body: the handle is null, and the caller has to test for it.
        EXPECT_EQ(HYAPIBody::CreateBody(stale, 1, 0, 0, 0, 0, 0, true, false, false, 1, 0), nullptr);
        // This call and the next give nothing to check. They only have to return.
        HYAPIWorld::StepWithParticleIterations(stale, kStep, 8, 3, 1);
        HYAPIBody::DeleteBody(stale, stale);
    }
    // The world is still gone after all these calls.
    EXPECT_EQ(HYAPIWorld::End(world), 0);
}
