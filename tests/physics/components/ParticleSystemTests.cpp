// Particle systems and groups driven through the real library: start-up with the manager, read-back
// of the requested columns into pooled records, drawer dispatch, queries and the group kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ParticleScene.h"
#include "physics/api/HYAPIFixture.h"
#include "physics/api/HYAPIParticleGroups.h"
#include "physics/api/HYAPIParticleSystems.h"
#include "physics/api/HYAPIShape.h"
#include "physics/components/HYColors.h"
#include "physics/components/HYDrawParticleSystem.h"
#include "physics/components/HYManager.h"
#include "physics/components/HYParticleGroup.h"
#include "physics/components/HYParticleMaterial.h"
#include "physics/components/HYParticleSystem.h"
#include "physics/components/ObjectPool.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

using namespace Orbina::Physics;

namespace {

// A drawer that keeps what it was handed at each step.
class RecordingDrawer : public HYDrawParticleSystem {
public:
    // One entry per call. The entries share the pooled records with the system, and a later
    // read-back writes into those same records, so check the contents before stepping further.
    std::vector<std::vector<std::shared_ptr<HYParticle>>> steps;
    void UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& partdata) override {
        steps.push_back(partdata);
    }
};

// Adds a way to make particle groups to the shared scene. The groups hang under the inactive root,
// so a test can still change them until Wake.
class ParticleScene : public PhysicsTesting::ParticleScene {
protected:
    // The system is named by its index in creation order, not by pointer, so a group can be made
    // before the system exists natively. userData marks its particles and lets a test tell the
    // groups apart later.
    template <class Kind>
    std::shared_ptr<Kind> Group(Engine::Vector3 position, std::int32_t system = 0,
                                std::int32_t userData = 0) {
        auto group = Child("group", position)->AddComponent<Kind>().Lock();
        group->ParticleSystemImIn = system;
        group->UserData = userData;
        return group;
    }
};

} // namespace

// Every choice is checked alone and then together with the others, so that neither a wrong bit nor
// a shared one can slip through.
TEST(ParticleMaterials, FlagWordsAreTheLibrarysBits) {
    HYParticleMaterial material;
    EXPECT_EQ(material.GetInt(), 0);
    material.water = true; // the plain fluid has no bit
    EXPECT_EQ(material.GetInt(), 0);
    // A pointer to member lets one loop set each named flag in turn.
    struct Case {
        bool HYParticleMaterial::*choice;
        std::int32_t bit;
    };
    const Case cases[] = {
        {&HYParticleMaterial::zombie, 2},
        {&HYParticleMaterial::wall, 4},
        {&HYParticleMaterial::spring, 8},
        {&HYParticleMaterial::elastic, 16},
        {&HYParticleMaterial::viscous, 32},
        {&HYParticleMaterial::powder, 64},
        {&HYParticleMaterial::tensile, 128},
        {&HYParticleMaterial::colorMixing, 256},
        {&HYParticleMaterial::barrier, 1024},
        {&HYParticleMaterial::staticPressure, 2048},
        {&HYParticleMaterial::reactive, 4096},
        {&HYParticleMaterial::repulsive, 8192},
        {&HYParticleMaterial::fixtureContactListener, 16384},
        {&HYParticleMaterial::particleContactListener, 32768},
    };
    std::int32_t all = 0;
    for (const Case& c : cases) {
        // A new material each time, so that bits set by earlier cases cannot hide a missing one.
        HYParticleMaterial one;
        one.*c.choice = true;
        EXPECT_EQ(one.GetInt(), c.bit);
        // The first material collects the flags one after another, with water still on, and must
        // end up with exactly the combined bits.
        material.*c.choice = true;
        all |= c.bit;
    }
    EXPECT_EQ(material.GetInt(), all);

    HYParticleGroupMaterial group;
    EXPECT_EQ(group.GetInt(), 0);
    group.rigid = true;
    EXPECT_EQ(group.GetInt(), 2);
    group.solid = true;
    // Solid contributes 1 and rigid 2, so both together give 3.
    EXPECT_EQ(group.GetInt(), 3);
}

// The pool works as a queue and never clears a record. Whoever takes one must write every field it
// relies on, or it will see values from the previous use.
TEST(ParticlePool, HandsOutTheOldestIdleRecordAsItWasLeft) {
    ObjectPool<HYParticle> pool;
    // An empty pool makes a new record instead of returning null.
    auto fresh = pool.Get();
    ASSERT_NE(fresh, nullptr);
    auto a = std::make_shared<HYParticle>();
    auto b = std::make_shared<HYParticle>();
    a->UserData = 7;
    pool.Set(a);
    pool.Set(b);
    auto first = pool.Get();
    EXPECT_EQ(first, a);
    EXPECT_EQ(first->UserData, 7); // no reset
    EXPECT_EQ(pool.Get(), b);
    // Both stored records are out and neither was given back, so the pool cannot hand out a again.
    EXPECT_NE(pool.Get(), a); // empty again: a new record
}

// The manager numbers the systems as it finds them, and each group is created in the system its
// index names. All of this happens during Wake, before any particle data is read back.
TEST_F(ParticleScene, StartUpCreatesSystemsInFindOrderWithTheirOwnGroups) {
    Engine::Application::SetIsEditor(true); // start-up details are logged in the editor
    auto first = System("first");
    auto second = System("second");
    second->ParticleRadius = 0.05f;
    auto inFirst = Group<HYParticleGroupCircle>({0, 0, 0}, 0, 1);
    auto inSecond = Group<HYParticleGroupCircle>({3, 0, 0}, 1, 2);
    // Belongs to the first system but is held back by SpawnOnPlay, so it must not add to that
    // system's count.
    auto later = Group<HYParticleGroupCircle>({6, 0, 0}, 0, 3);
    later->SpawnOnPlay = false;
    Wake();

    ASSERT_EQ(manager_->ParticleSystems.size(), 2u);
    EXPECT_EQ(first->Index, 0);
    EXPECT_EQ(second->Index, 1);
    ASSERT_NE(first->GetPtr(), nullptr);
    ASSERT_NE(second->GetPtr(), nullptr);
    EXPECT_NE(inFirst->ThingPtr, nullptr);
    EXPECT_NE(inSecond->ThingPtr, nullptr);
    EXPECT_EQ(later->ThingPtr, nullptr);
    EXPECT_TRUE(HasLog("Particle System Created at: 0x"));
    // Read straight after Wake, to compare with both the logged count and the number of records
    // after the first read-back.
    const std::int32_t inFirstCount = HYAPIParticleSystems::GetNumberOfParticles(first->GetPtr());
    EXPECT_GT(inFirstCount, 0);
    EXPECT_TRUE(HasLog(std::to_string(inFirstCount) + " Particles created"));
    // The recommendation is asked for the first system's radius.
    const std::int32_t recommended = HYAPIParticleSystems::GetParticleIterations(9.81f, 0.1f, 0.016666668f);
    // The arguments above are the strength of gravity, a particle radius and the fixed step of
    // 1/60. The second system's radius of 0.05 plays no part.
    EXPECT_EQ(manager_->m_particleIterations, recommended);
    EXPECT_TRUE(HasLog("Recommended number of particle iterations is " + std::to_string(recommended)));

    // Particles has no value until a fixed step has read the data back, and that takes one frame
    // more than Wake.
    StepFrames(1);
    ASSERT_TRUE(first->Particles.has_value());
    for (const auto& p : *first->Particles)
        EXPECT_EQ(p->UserData, 0); // user data is not read by default
    // The second system's particles are not included; each system reads back only its own.
    EXPECT_EQ(static_cast<std::int32_t>(first->Particles->size()), inFirstCount);
}

// The flag and the value work together. With the flag on, the manager uses 5 and logs no
// recommendation.
TEST_F(ParticleScene, TheOverrideReplacesTheRecommendation) {
    System();
    manager_->OverrideParticleIterations = true;
    manager_->ParticleIterationsOverride = 5;
    Wake();
    EXPECT_EQ(manager_->m_particleIterations, 5);
    EXPECT_FALSE(HasLog("Recommended number of particle iterations"));
}

// The recommendation needs a particle radius. With no system to take it from, the value already in
// the field stays.
TEST_F(ParticleScene, WithoutASystemTheIterationsKeepTheirValue) {
    manager_->m_particleIterations = 4;
    Wake();
    EXPECT_TRUE(manager_->ParticleSystems.empty());
    EXPECT_EQ(manager_->m_particleIterations, 4);
}

// Only the columns switched on are copied, and they are written into reused records. A column that
// is off therefore shows the last value written, not zero.
TEST_F(ParticleScene, ReadBackFillsTheRequestedColumnsAndLeavesTheOthers) {
    auto system = System();
    auto group = Group<HYParticleGroupCircle>({1, 2, 0}, 0, 9);
    group->Radius = 0.3f;
    // Red 2 becomes 1 and green -1 becomes 0. Blue 0.5 is stored as a byte, 0.5 * 255 = 127.5 cut
    // to 127, and so comes back as 127 / 255.
    group->_Color = {2.0f, -1.0f, 0.5f, 1.0f}; // out of range: clamped before it is sent
    Wake();
    StepFrames(1);
    ASSERT_TRUE(system->Particles.has_value());
    // Copies the list of pointers, not the records, so that the identity of the records can be
    // compared after the next step.
    const auto first = *system->Particles;
    ASSERT_FALSE(first.empty());
    for (const auto& p : first) {
        // The bound is wider than the radius of 0.3, because the particles have already moved a
        // little by the time they are read.
        EXPECT_LT(std::hypot(p->Position.x - 1.0f, p->Position.y - 2.0f), 0.5f);
        EXPECT_EQ(p->Position.z, 0.0f);
        EXPECT_FLOAT_EQ(p->_Color.r, 1.0f);
        EXPECT_FLOAT_EQ(p->_Color.g, 0.0f);
        EXPECT_FLOAT_EQ(p->_Color.b, 127.0f / 255.0f);
        EXPECT_FLOAT_EQ(p->_Color.a, 1.0f);
    }
    // Positions are copied by value. The next read-back uses the same records, so comparing
    // through the pointers would compare each record with itself.
    std::vector<Engine::Vector3> positions;
    for (const auto& p : first)
        positions.push_back(p->Position);

    // Only weights and user data: the recycled records keep their positions and colours.
    system->GetPositions = false;
    system->GetColors = false;
    system->GetWeights = true;
    system->GetUserData = true;
    StepFrames(1);
    const auto second = *system->Particles;
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < second.size(); ++i) {
        EXPECT_EQ(second[i], first[i]); // the same pooled records, in the same order
        // Exactly equal although the world stepped in between, because the position column was not
        // read.
        EXPECT_EQ(second[i]->Position, positions[i]);
        EXPECT_EQ(second[i]->UserData, 9);
        EXPECT_GE(second[i]->Weight, 0.0f);
    }
}

// A system without a native handle must get through its fixed steps without reading anything, and
// must start reading as soon as a manager creates it.
TEST_F(ParticleScene, ASystemStillReadsBackWithoutDrawersAndSkipsStepsBeforeItsStart) {
    auto system = System();
    Group<HYParticleGroupCircle>({0, 0, 0});
    manager_->GameObject()->SetActive(false); // no manager wakes: the system is never created
    Wake();
    StepFrames(3);
    EXPECT_EQ(system->GetPtr(), nullptr);
    EXPECT_FALSE(system->Particles.has_value());

    // Activating the object wakes the manager late; it finds the waiting system and creates it, so
    // a single frame is then enough for data.
    manager_->GameObject()->SetActive(true);
    StepFrames(1);
    // Reading back does not depend on anyone drawing: the records are there for other code too.
    EXPECT_TRUE(system->Drawers.empty());
    ASSERT_TRUE(system->Particles.has_value());
    EXPECT_FALSE(system->Particles->empty());
}

// With a single drawer the user data filter is not applied, and that drawer gets the complete
// list.
TEST_F(ParticleScene, OneDrawerGetsEveryParticleAndSeveralGetTheirOwnUserData) {
    auto system = System();
    auto only = system->GameObject()->AddComponent<RecordingDrawer>().Lock();
    // No group uses 5, so a filtered list would be empty and the size check below would fail.
    only->DrawParticlesWithThisUserData = 5;
    system->GetUserData = true;
    auto a = Group<HYParticleGroupCircle>({0, 0, 0}, 0, 1);
    auto b = Group<HYParticleGroupCircle>({3, 0, 0}, 0, 2);
    Wake();
    ASSERT_EQ(system->Drawers.size(), 1u);
    // The drawer is also given a reference back to the system it draws for.
    EXPECT_EQ(only->sys.Get(), system.get());
    StepFrames(1);
    ASSERT_EQ(only->steps.size(), 1u);
    EXPECT_EQ(only->steps[0].size(), system->Particles->size());
}

// From two drawers on, each receives only the particles whose user data equals its own number, so
// particles without a matching drawer are not drawn.
TEST_F(ParticleScene, WithSeveralDrawersEachDrawsItsUserDataOnly) {
    auto system = System();
    // Needed for the split: user data is not read by default, and without it the records would
    // match neither drawer.
    system->GetUserData = true;
    auto ones = system->GameObject()->AddComponent<RecordingDrawer>().Lock();
    ones->DrawParticlesWithThisUserData = 1;
    auto below = Child("drawer", {}, system->GameObject().Lock());
    auto twos = below->AddComponent<RecordingDrawer>().Lock();
    twos->DrawParticlesWithThisUserData = 2;
    auto hidden = Child("hidden", {}, system->GameObject().Lock());
    auto inactive = hidden->AddComponent<RecordingDrawer>().Lock();
    hidden->SetActive(false); // only active children count
    Group<HYParticleGroupCircle>({0, 0, 0}, 0, 1);
    Group<HYParticleGroupCircle>({3, 0, 0}, 0, 2);
    Group<HYParticleGroupCircle>({6, 0, 0}, 0, 3); // no drawer of its own: not drawn
    Wake();
    // One drawer on the system's own object and one on its active child.
    ASSERT_EQ(system->Drawers.size(), 2u);
    StepFrames(1);
    ASSERT_EQ(ones->steps.size(), 1u);
    ASSERT_EQ(twos->steps.size(), 1u);
    EXPECT_FALSE(ones->steps[0].empty());
    EXPECT_FALSE(twos->steps[0].empty());
    for (const auto& p : ones->steps[0])
        EXPECT_EQ(p->UserData, 1);
    for (const auto& p : twos->steps[0])
        EXPECT_EQ(p->UserData, 2);
    // Strictly less, because the particles of the third group are read back but go to neither
    // drawer.
    EXPECT_LT(ones->steps[0].size() + twos->steps[0].size(), system->Particles->size());
    EXPECT_TRUE(inactive->steps.empty());
}

// The query shape is given in local coordinates and takes its position and rotation from the
// transform passed with it. The two groups lie so that each orientation of the bar can reach only
// one of them.
TEST_F(ParticleScene, ShapeQueriesPlaceAndTurnTheShape) {
    auto system = System();
    system->GetUserData = true;
    // Without gravity the groups stay where they were placed until the queries run.
    manager_->Gravity = {0, 0};
    // Without a stored outline a box group fills its size.
    auto left = Group<HYParticleGroupBox>({-1, 0, 0}, 0, 1);
    left->Size = {0.4f, 0.4f};
    left->pointsList = nullptr;
    auto above = Group<HYParticleGroupBox>({0, 1, 0}, 0, 2);
    above->Size = {0.4f, 0.4f};
    above->pointsList = nullptr;
    Wake();
    StepFrames(1);
    // A long thin bar along x: at rest it covers the left group; turned by 90 degrees, the upper.
    std::vector<float> bar{4, -1.5f, -0.1f, 1.5f, -0.1f, 1.5f, 0.1f, -1.5f, 0.1f};
    // The array begins with the number of vertices, 4, followed by x and y of each.
    NativeHandle shape = HYAPIShape::GetPolygonShapeDef(bar);
    auto probe = Child("probe");
    // Passes the query result on as it is, because GetSelectedPartDetails expects the same layout.
    // Only the last column, user data, is asked for.
    auto userDataOf = [&](const std::vector<std::int32_t>& found) {
        std::vector<std::int32_t> kinds;
        for (const auto& p : system->GetSelectedPartDetails(found, false, false, false, false, false, true))
            kinds.push_back(p->UserData);
        return kinds;
    };
    const auto flat = system->GetParticlesInShape(shape, *probe->Transform());
    ASSERT_GT(flat[0], 0);
    // The first entry is the number of particles found and the rest are their indices, so the list
    // is one longer than that number.
    EXPECT_EQ(flat.size(), static_cast<std::size_t>(flat[0]) + 1);
    for (std::int32_t kind : userDataOf(flat))
        EXPECT_EQ(kind, 1);
    // The turned bar spans y from -1.5 to 1.5 near x = 0, which covers the group at (0, 1) and
    // misses the one at (-1, 0).
    probe->Transform()->SetLocalEulerAngles({0, 0, 90});
    const auto turned = system->GetParticlesInShape(shape, *probe->Transform());
    ASSERT_GT(turned[0], 0);
    for (std::int32_t kind : userDataOf(turned))
        EXPECT_EQ(kind, 2);
    probe->Transform()->SetPosition({5, 5, 0});
    // Finding nothing still gives the leading count, so the result is {0} and never an empty list.
    EXPECT_EQ(system->GetParticlesInShape(shape, *probe->Transform()), std::vector<std::int32_t>{0});
}

// The input is a count followed by indices, and the records come back in the order of those
// indices.
TEST_F(ParticleScene, SelectedDetailsGiveOneRecordPerListedParticle) {
    auto system = System();
    Group<HYParticleGroupCircle>({0, 0, 0}, 0, 4);
    Wake();
    StepFrames(1);
    // A count of 0 gives no records, even with every column requested.
    EXPECT_TRUE(system->GetSelectedPartDetails({0}, true, true, true, true, true, true).empty());

    // The records come from the pool, which holds the last read-back's records too.
    const Engine::Vector3 p0 = (*system->Particles)[0]->Position;
    const Engine::Vector3 p1 = (*system->Particles)[1]->Position;
    // The count 2 is followed by the indices 1 and 0, so the first record belongs to particle 1.
    const auto two = system->GetSelectedPartDetails({2, 1, 0}, true, false, false, false, false, true);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->UserData, 4);
    EXPECT_EQ(two[0]->Position, p1);
    EXPECT_EQ(two[1]->Position, p0);

    // An index the library has no particle for: every listed entry is still a record.
    const auto some =
        system->GetSelectedPartDetails({2, 0, 1000000}, false, false, false, false, false, true);
    // Only the presence of both records is checked. What the entry for index 1000000 contains is
    // left open, so callers should not rely on it.
    ASSERT_EQ(some.size(), 2u);
    for (const auto& p : some)
        ASSERT_NE(p, nullptr);
}

// Contacts name bodies and particles by the indices and user data of the components, so a caller
// can find its own objects again.
TEST_F(ParticleScene, ContactListsReportBodiesAndNeighbours) {
    auto system = System();
    auto ground = Child("ground", {0, -0.5f, 0})->AddComponent<HYBody>().Lock();
    Group<HYParticleGroupCircle>({0, 0, 0}, 0, 6);
    Wake();
    std::vector<float> floor{4, -3, -0.2f, 3, -0.2f, 3, 0.2f, -3, 0.2f};
    // Added after Wake because the body has its native handle only from then on. The slab is 0.4
    // high around y = -0.5, so its top lies at -0.3.
    HYAPIFixture::AddFixture(ground->ThingPtr, 0, HYAPIShape::GetPolygonShapeDef(floor), 1, 0.5f, 0, false,
                             0);
    // The moment of the first contact depends on the simulation, so the test steps until one
    // appears, for at most 120 steps.
    ASSERT_TRUE(Harness().StepUntil([&] { return !system->GetBodyContacts().empty(); }, 120));
    const auto touching = system->GetBodyContacts();
    EXPECT_EQ(touching[0].BodyIndex, ground->myIndex());
    EXPECT_EQ(touching[0].ParticleUserData, 6);
    EXPECT_EQ(touching[0].Normal.z, 0.0f);
    const auto neighbours = system->GetParticleContacts();
    ASSERT_FALSE(neighbours.empty());
    EXPECT_EQ(neighbours[0].ParticleAUserData, 6);
    EXPECT_NE(neighbours[0].ParticleAIndex, neighbours[0].ParticleBIndex);
}

// Initialise does not guard against a second call: it makes another native system and replaces the
// stored handle and index.
TEST_F(ParticleScene, ARepeatedStartLogsThePreviousCountAndMakesASecondSystem) {
    auto system = System();
    Group<HYParticleGroupCircle>({0, 0, 0});
    Wake();
    StepFrames(1);
    const NativeHandle before = system->GetPtr();
    const std::size_t count = system->Particles->size();
    // Cleared so that the count from the first start cannot satisfy the check below.
    Harness().ClearLog();
    system->Initialise(manager_->GetPtr(), false, 3);
    EXPECT_TRUE(HasLog(std::to_string(count)));
    EXPECT_NE(system->GetPtr(), before);
    EXPECT_EQ(system->Index, 3);
}

// The group's values are read from the library while it lives. Delete then has to take away both
// the particles and the component.
TEST_F(ParticleScene, GroupsReportPositionVelocityAndDeleteTheirParticles) {
    auto system = System();
    manager_->Gravity = {0, 0};
    auto group = Group<HYParticleGroupCircle>({2, 1, 0});
    group->LinearVelocity = {1, 0};
    Wake();
    StepFrames(1);
    // The tolerance allows for particles pushing each other apart, which changes the mean velocity
    // slightly.
    EXPECT_NEAR(group->GetVelocity().x, 1.0f, 0.2f);
    EXPECT_EQ(group->GetColors(), HYColors::ParticleGroup);
    const auto position = group->GetPosition();
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y));
    group->Delete();
    // Particles disappear during the world's step, not at the call, and the records have to be
    // read back once more to show it.
    StepFrames(2);
    EXPECT_TRUE(system->Particles->empty());
    EXPECT_EQ(group->GameObject()->GetComponent<HYParticleGroupCircle>().Get(), nullptr);
}

// An empty list is not the same as a null one: null makes a box group generate its outline from
// Size, while an empty list is taken as the outline and refused.
TEST_F(ParticleScene, AnEmptyStoredOutlineLogsAndMakesNoGroup) {
    auto system = System();
    auto box = Group<HYParticleGroupBox>({0, 0, 0});
    box->pointsList = std::make_shared<std::vector<Engine::Vector3>>(); // drawn with no points
    auto poly = Group<HYParticleGroupPoly>({3, 0, 0});
    poly->pointsList = std::make_shared<std::vector<Engine::Vector3>>();
    Wake();
    EXPECT_EQ(box->ThingPtr, nullptr);
    EXPECT_EQ(poly->ThingPtr, nullptr);
    EXPECT_EQ(HYAPIParticleSystems::GetNumberOfParticles(system->GetPtr()), 0);
    // One error for each of the two groups.
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Error), 2);
}

// Group outlines are sent in world coordinates, so PointsCopy includes the object's position,
// unlike that of a body's fixture.
TEST_F(ParticleScene, ABoxGroupWithoutAListFillsItsSizeInWorldCoordinates) {
    auto system = System();
    manager_->Gravity = {0, 0};
    auto box = Group<HYParticleGroupBox>({4, 0, 0});
    box->Size = {1.0f, 0.4f};
    box->pointsList = nullptr;
    // The turn swaps the extents: a size of 1 by 0.4 becomes 0.4 wide and 1 high.
    box->Transform()->SetLocalEulerAngles({0, 0, 90}); // standing upright
    Wake();
    ASSERT_NE(box->pointsList, nullptr);
    ASSERT_EQ(box->PointsCopy.size(), 4u);
    // A corner at local y = 0.2 turns to local x = -0.2; adding the object's x of 4 gives 3.8.
    EXPECT_NEAR(box->PointsCopy[0].x, 4.0f - 0.2f, 1e-5f);
    StepFrames(1);
    for (const auto& p : *system->Particles) {
        // Half the extents are 0.2 and 0.5; the extra 0.05 allows for movement in the first step.
        EXPECT_LE(std::abs(p->Position.x - 4.0f), 0.25f);
        EXPECT_LE(std::abs(p->Position.y), 0.55f);
    }
}

// A concave outline is cut into pieces, each made as a group. For elastic or spring material the
// pieces are then joined into one; for plain particles they stay apart.
TEST_F(ParticleScene, ADecomposedOutlineHoldsTogetherOnlyForElasticOrSpringParticles) {
    auto system = System();
    manager_->Gravity = {0, 0};
    // An L shape: the inner corner at (0.5, 0.5) makes it concave, so both groups have to be
    // decomposed.
    const Orbina::Geometry::PlanePolygon ell{{0, 0, 0},       {1, 0, 0},    {1, 0.5f, 0},
                                             {0.5f, 0.5f, 0}, {0.5f, 1, 0}, {0, 1, 0}};
    auto water = Group<HYParticleGroupPoly>({0, 0, 0});
    water->DefinePoints(ell);
    auto jelly = Group<HYParticleGroupPoly>({3, 0, 0});
    jelly->DefinePoints(ell);
    jelly->ParticlesMaterial = std::make_shared<HYParticleMaterial>();
    jelly->ParticlesMaterial->elastic = true;
    Wake();
    for (const auto& group : {water, jelly}) {
        ASSERT_TRUE(group->SubPtrs.has_value());
        ASSERT_FALSE(group->SubPtrs->empty());
    }
    // Adds the main group and its pieces. This holds only while they are separate: for a joined
    // group it would count the same particles once per handle, so it is used for the water alone.
    auto total = [](const HYParticleGroup& group) {
        std::int32_t n = HYAPIParticleGroups::GetparticleGroupCount(group.ThingPtr);
        for (NativeHandle sub : *group.SubPtrs)
            n += HYAPIParticleGroups::GetparticleGroupCount(sub);
        return n;
    };
    const std::int32_t waterMain = HYAPIParticleGroups::GetparticleGroupCount(water->ThingPtr);
    EXPECT_GT(waterMain, 0);
    EXPECT_LT(waterMain, total(*water)); // the pieces stay groups of their own
    // Joined: every handle names the one group holding all of the outline's particles.
    const std::int32_t jellyMain = HYAPIParticleGroups::GetparticleGroupCount(jelly->ThingPtr);
    EXPECT_EQ(jellyMain, HYAPIParticleGroups::GetparticleGroupCount(jelly->SubPtrs->front()));
    // The jelly's main handle already stands for all its particles, so adding the water's sum must
    // give every particle in the system, with none lost or counted twice.
    EXPECT_EQ(jellyMain + total(*water), HYAPIParticleSystems::GetNumberOfParticles(system->GetPtr()));
}
