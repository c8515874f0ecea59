// Physics behaviours in scenes stepped through the real library: accelerators, the particle
// destroyer and its counts, the spawners' burst, loop and join rules, the body deleter, and a
// spawner pouring into a destroyer for a minute of fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ParticleScene.h"
#include "physics/api/HYAPIBody.h"
#include "physics/api/HYAPIParticleGroups.h"
#include "physics/api/HYAPIParticleSystems.h"
#include "physics/api/HYAPIParticles.h"
#include "physics/api/HYAPIShape.h"
#include "physics/api/HYNativeBuffers.h"
#include "physics/components/DeleteBodyOnContact.h"
#include "physics/components/HYAccelerators.h"
#include "physics/components/HYAimer.h"
#include "physics/components/HYFixture.h"
#include "physics/components/HYManager.h"
#include "physics/components/HYParticleDestroyer.h"
#include "physics/components/HYParticleGroup.h"
#include "physics/components/HYSpawner.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Profiler.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

using namespace Orbina::Physics;

namespace {

// Scene for the behaviour tests. A test adds its objects and sets their fields, then calls Wake(),
// which starts them, and steps frames before it looks at the result. Fields that matter at
// start-up, such as the contact listener switch or SpawnOnPlay, therefore have to be set before
// Wake().
class BehaviourScene : public PhysicsTesting::ParticleScene {
protected:
    void SetUp() override {
        PhysicsTesting::ParticleScene::SetUp();
        // Without gravity, any speed a body or particle gains comes from the behaviour under test.
        // Only the long pouring test turns it back on.
        manager_->Gravity = {0, 0};
    }

    // A box fixture of that size: the body's shape, or a behaviour's query shape.
    static void Box(const std::shared_ptr<Engine::GameObject>& object, Engine::Vector2 size) {
        auto box = object->AddComponent<HYFixtureBox>().Lock();
        box->Size = size;
        box->pointsList = nullptr; // made from the size
    }

    // A body with a unit square.
    std::shared_ptr<HYBody> Body(const char* name, HYBodyTypes type, Engine::Vector3 position) {
        auto object = Child(name, position);
        auto body = object->AddComponent<HYBody>().Lock();
        // Set ahead of Wake(), because the native body is created from these fields. The unit
        // square reaches 0.5 to each side, so two such bodies with centres 0.9 apart overlap by
        // 0.1 and touch from the first step.
        body->BodyType = type;
        Box(object, {1, 1});
        return body;
    }

    std::shared_ptr<HYTarget> Target(Engine::Vector3 position) {
        return Child("target", position)->AddComponent<HYTarget>().Lock();
    }

    // Asks the native system rather than counting the Particles list, which is only refreshed by a
    // fixed step. A spawn can so be checked right after the call that made it.
    std::int32_t ParticleCount(const HYParticleSystem& system) {
        return HYAPIParticleSystems::GetNumberOfParticles(system.GetPtr());
    }
};

// Reads the native velocity through the body's handle, so the body must already have been created,
// by Wake() or by a spawner.
Engine::Vector2 Velocity(const HYBody& body) {
    return HYNativeBuffers::ReadVector2(HYAPIBody::GetBodyLinearVelocity(body.ThingPtr));
}

} // namespace

// Needs only the engine harness, with no manager or physics world: the direction is worked out
// from two transforms. A body accelerator serves as the aimer here.
TEST(Aimers, TheDirectionIsTheTargetsPositionMinusTheirOwn) {
    Orbina::Testing::EngineHarness engine;
    auto aimer = Engine::GameObject::Create("aimer").Lock()->AddComponent<HYBodyAccelerator>().Lock();
    aimer->Transform()->SetPosition({1, 2, 3});
    EXPECT_EQ(aimer->getdiff(), Engine::Vector3()); // no target: no direction
    aimer->target = Engine::GameObject::Create("target").Lock()->AddComponent<HYTarget>().Lock();
    // (4, 0, 3) minus (1, 2, 3) gives (3, -2, 0). The difference is not normalised, so a target
    // further away gives a longer direction.
    aimer->target->Transform()->SetPosition({4, 0, 3});
    EXPECT_EQ(aimer->getdiff(), Engine::Vector3(3, -2, 0));
    // Both stay half a unit long from zero although the target now sits at (4, 0, 3): they are
    // offsets, not world positions.
    EXPECT_EQ(aimer->target->Vert, Engine::Vector3(0, 0.5f, 0));
    EXPECT_EQ(aimer->target->Horz, Engine::Vector3(0.5f, 0, 0));
}

TEST(Destroyer, ColoursAreEqualWithinATenthSummedOverRedGreenAndBlue) {
    struct Case {
        Engine::Color a, b;
        bool equal;
    };
    // The absolute differences are added up. In the second case 0.05 + 0.03 = 0.08 is within 0.1,
    // in the third 0.06 + 0.05 = 0.11 is not. Both have differences of opposite sign, so a signed
    // sum of 0.01 would wrongly pass the third. The last shows one channel alone exceeding the
    // limit.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, true}, // alpha is not compared
        {{0.5f, 0.5f, 0.5f, 1}, {0.55f, 0.47f, 0.5f, 1}, true},
        {{0.5f, 0.5f, 0.5f, 1}, {0.56f, 0.45f, 0.5f, 1}, false},
        {{0, 0, 0, 1}, {0, 0, 0.2f, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HYParticleDestroyer::colorEqual(c.a, c.b), c.equal)
            << c.b.r << " " << c.b.g << " " << c.b.b;
}

TEST_F(BehaviourScene, ABodyAcceleratorPushesEveryTouchingBodyWhateverActiveSays) {
    auto pad = Body("pad", HYBodyTypes::Static, {0, 0, 0});
    auto accelerator = pad->GameObject()->AddComponent<HYBodyAccelerator>().Lock();
    accelerator->target = Target({0, 10, 0}); // across the contacts: nothing blocks the push
    // Switched off on purpose: the body accelerator pushes regardless, unlike the particle
    // accelerator in the next test.
    accelerator->Active = false;
    auto left = Body("left", HYBodyTypes::Dynamic, {-0.9f, 0, 0});
    auto right = Body("right", HYBodyTypes::Dynamic, {0.9f, 0, 0});
    // Its square spans y from 4.5 to 5.5, clear of the pad's top at 0.5. With no gravity and no
    // contact nothing acts on it, which is why its speed can be compared with exactly zero.
    auto apart = Body("apart", HYBodyTypes::Dynamic, {0, 5, 0});
    Wake();
    StepFrames(5);
    EXPECT_GT(Velocity(*left).y, 0.1f);
    EXPECT_GT(Velocity(*right).y, 0.1f);
    EXPECT_EQ(Velocity(*apart).y, 0.0f); // touches nothing
}

TEST_F(BehaviourScene, AParticleAcceleratorPushesTheParticlesInItsShapeOnlyWhenActive) {
    auto system = System();
    // Velocities are a column that has to be switched on to be read back; meanVy depends on it.
    system->GetVelocities = true;
    auto zone = Child("zone", {0, 0, 0});
    // This box has no body beside it. It only describes the area the accelerator searches, from -1
    // to 1 on both axes, which holds the whole default circle of radius 0.25.
    Box(zone, {2, 2});
    auto accelerator = zone->AddComponent<HYParticleAccelerator>().Lock();
    accelerator->target = Target({0, 10, 0});
    accelerator->Active = false;
    Child("water", {0, 0, 0})->AddComponent<HYParticleGroupCircle>();
    Wake();
    // The query shape is built during start-up; without it the pushes below could not happen, so
    // the test stops here.
    ASSERT_NE(accelerator->shape, nullptr);
    // Call it only after a step has filled Particles. An average is used because particles of a
    // new group may push each other apart, and those opposite pushes cancel out in the mean. An
    // empty list would give 0 / 0, and a NaN fails both checks.
    auto meanVy = [&] {
        float sum = 0;
        for (const auto& p : *system->Particles)
            sum += p->Velocity.y;
        return sum / static_cast<float>(system->Particles->size());
    };
    StepFrames(5);
    EXPECT_NEAR(meanVy(), 0.0f, 1e-3f);
    // Changed while the scene is running: the flag is looked at during the steps and not just at
    // start-up.
    accelerator->Active = true;
    StepFrames(5);
    EXPECT_GT(meanVy(), 0.1f);
}

TEST_F(BehaviourScene, TheDestroyerCountsByUserDataOrColourAndReportsWhatItDestroyed) {
    auto system = System();
    auto drain = Child("drain", {0, 0, 0});
    Box(drain, {1, 1});
    auto destroyer = drain->AddComponent<HYParticleDestroyer>().Lock();
    std::vector<std::vector<std::int32_t>> reports;
    // A report holds four numbers in the order total, normal, dirty, acid. The listener keeps
    // every report, so the test can check how many came as well as what the last one said.
    destroyer->SetDestroyListener(
        [&](const std::vector<std::int32_t>& counts) { reports.push_back(counts); });
    // A group at the origin with a tiny radius holds the one grid point there.
    auto single = [&](std::int32_t userData, float radius = 0.01f) {
        // SpawnOnPlay is off so that the explicit Initialise is the one pour. Initialise fills the
        // given system straight away and needs its native system, hence the Wake() before the
        // first use.
        auto group = Child("group")->AddComponent<HYParticleGroupCircle>().Lock();
        group->Radius = radius;
        group->UserData = userData;
        group->SpawnOnPlay = false;
        group->Initialise(*system);
        return group;
    };
    Wake();
    // Kind 5 is neither plain, dirty nor acid, and ends up among the normal ones in the first
    // report.
    single(5);
    ASSERT_EQ(ParticleCount(*system), 1);
    // Plain particles (user data 0) of the dirty and the normal colour.
    HYAPIParticles::CreateParticleInSystem(system->GetPtr(), 0, 0.2f, 0, 0, 0, 214, 160, 134, 255, 0);
    // At 0.2 and -0.2 both particles lie inside the drain, which reaches 0.5 to each side, and
    // away from the one at the centre.
    HYAPIParticles::CreateParticleInSystem(system->GetPtr(), 0, -0.2f, 0, 0, 0, 59, 224, 255, 255, 0);
    ASSERT_TRUE(Harness().StepUntil([&] { return !reports.empty(); }, 5));
    // Three in total: two normal, from kind 5 and the plain particle of the normal colour, and one
    // dirty, from the plain particle of the dirty colour.
    EXPECT_EQ(reports.back(), (std::vector<std::int32_t>{3, 2, 1, 0}));
    StepFrames(2);
    EXPECT_EQ(ParticleCount(*system), 0);
    EXPECT_EQ(reports.size(), 1u); // nothing found since: no report
    // The counters go back to zero after a report, so the next report covers only newly found
    // particles.
    EXPECT_EQ(destroyer->normalNum + destroyer->dirtyNum + destroyer->acidNum, 0);

    // Kind 2 counts as acid, and so does a plain particle near neither colour.
    const std::int32_t acid = HYAPIParticleGroups::GetparticleGroupCount(single(2, 0.2f)->ThingPtr);
    // How many grid points a radius of 0.2 covers is left to the library, so the expected report
    // is built from the measured count. It must exceed one for the group to differ from a single
    // particle.
    ASSERT_GT(acid, 1);
    // Pure red differs from both known colours by far more than a tenth, and 0.4 still lies within
    // the drain.
    HYAPIParticles::CreateParticleInSystem(system->GetPtr(), 0, 0.4f, 0, 0, 0, 255, 0, 0, 255, 0);
    ASSERT_TRUE(Harness().StepUntil([&] { return reports.size() == 2; }, 5));
    EXPECT_EQ(reports.back(), (std::vector<std::int32_t>{acid + 1, 0, 0, acid + 1}));

    single(1); // kind 1 counts as dirty
    ASSERT_TRUE(Harness().StepUntil([&] { return reports.size() == 3; }, 5));
    // The total is 1 again and not a running sum over the earlier reports.
    EXPECT_EQ(reports.back(), (std::vector<std::int32_t>{1, 0, 1, 0}));
}

TEST_F(BehaviourScene, ABurstSpendsTheOwedSpawnsAtOnce) {
    auto system = System();
    auto spawner = Child("spawner", {0, 0, 0})->AddComponent<HYParticleSpawner>().Lock();
    // Without the loop, spawns happen only when StartSpawning asks for them.
    spawner->IsLoop = false;
    spawner->SpawnOnlyOneParticle = true;
    spawner->target = Target({1, 0, 0});
    // The group on the spawner's object is the pattern for each spawn. With SpawnOnPlay left on it
    // would also pour by itself and upset the counts.
    spawner->GameObject()->AddComponent<HYParticleGroupCircle>().Lock()->SpawnOnPlay = false;
    Wake();
    // The test never assigns pg; the spawner finds the group on its own object during start-up.
    EXPECT_EQ(spawner->pg, spawner->GameObject()->GetComponent<HYParticleGroup>().Lock());
    EXPECT_EQ(ParticleCount(*system), 0); // the first frame's burst owed nothing
    spawner->StartSpawning(3);
    // No frame is stepped between the call and this check: the whole burst is spent inside
    // StartSpawning.
    EXPECT_EQ(ParticleCount(*system), 3);
    EXPECT_FALSE(spawner->HasLaunch);
    // What was owed is fully paid off. If the 3 stayed on the books, the next call would spawn 3 +
    // 2 and the total would be 8 instead of 5.
    EXPECT_EQ(spawner->launchCounts, 0);
    spawner->StartSpawning(2);
    EXPECT_EQ(ParticleCount(*system), 5);
}

TEST_F(BehaviourScene, ALoopSpawnsOnItsFirstFrameAndThenAtItsRate) {
    auto system = System();
    auto spawner = Child("spawner", {0, 0, 0})->AddComponent<HYParticleSpawner>().Lock();
    spawner->SpawnOnlyOneParticle = true;
    spawner->target = Target({1, 0, 0});
    spawner->GameObject()->AddComponent<HYParticleGroupCircle>().Lock()->SpawnOnPlay = false;
    Wake(); // 10 per second: one now, then one each 0.1 s of scaled time
    EXPECT_EQ(ParticleCount(*system), 1);
    // Frames end at 0.06, 0.12, 0.18, 0.24, 0.30 and 0.36 s. A spawn comes on the first frame at
    // least 0.1 s after the previous one, so at 0.12, 0.24 and 0.36. The frame at 0.30 adds
    // nothing because only 0.06 s have passed since 0.24.
    const std::int32_t expected[] = {1, 2, 2, 3, 3, 4};
    for (std::int32_t count : expected) {
        Step(0.06f);
        EXPECT_EQ(ParticleCount(*system), count);
    }
    // Owed spawns wait while the loop runs; StopSpawning ends it.
    spawner->StartSpawning(4);
    EXPECT_EQ(spawner->launchCounts, 4);
    spawner->StopSpawning();
    // Taken after the stop, as the baseline. The ten frames that follow last 0.6 s, time for five
    // more spawns if the loop still ran, and the four owed spawns are not paid out either.
    const std::int32_t stopped = ParticleCount(*system);
    StepFrames(10, 0.06f);
    EXPECT_EQ(ParticleCount(*system), stopped);
}

TEST_F(BehaviourScene, AJoiningSpawnerJoinsEveryGroupAfterTheFirstToTheOneBefore) {
    auto system = System();
    auto spawner = Child("spawner", {0, 0, 0})->AddComponent<HYParticleSpawner>().Lock();
    spawner->IsLoop = false;
    spawner->JoinGroups = true;
    spawner->target = Target({0, -1, 0});
    auto group = spawner->GameObject()->AddComponent<HYParticleGroupCircle>().Lock();
    group->SpawnOnPlay = false;
    group->Radius = 0.2f;
    Wake();
    spawner->StartSpawning(1);
    // The first spawn has nothing to join; clearing this flag makes later ones join lastgroup.
    EXPECT_FALSE(spawner->first);
    // Saved now, since each spawn replaces lastgroup with its own handle.
    const NativeHandle firstGroup = spawner->lastgroup;
    // Size of a single pour, measured so that the merged size can be given as a multiple of it.
    const std::int32_t one = HYAPIParticleGroups::GetparticleGroupCount(firstGroup);
    ASSERT_GT(one, 0);
    EXPECT_EQ(group->GetVelocity().y, -1.0f); // the group takes the direction as its velocity
    spawner->StartSpawning(2);
    // The joined handles all name the merged group: the first one and the last spawn's.
    EXPECT_NE(spawner->lastgroup, firstGroup);
    // One pour from the first call and two from the second, all merged, so either handle reports
    // three times the size of one.
    EXPECT_EQ(HYAPIParticleGroups::GetparticleGroupCount(firstGroup), 3 * one);
    EXPECT_EQ(HYAPIParticleGroups::GetparticleGroupCount(spawner->lastgroup), 3 * one);
}

TEST_F(BehaviourScene, WithoutJoiningEachSpawnIsAGroupOfItsOwn) {
    auto system = System();
    auto spawner = Child("spawner", {0, 0, 0})->AddComponent<HYParticleSpawner>().Lock();
    spawner->IsLoop = false;
    auto group = spawner->GameObject()->AddComponent<HYParticleGroupCircle>().Lock();
    group->SpawnOnPlay = false;
    Wake();
    spawner->StartSpawning(1);
    // JoinGroups stays off here, and no target is set: a spawner pours without one.
    const NativeHandle first = spawner->lastgroup;
    const std::int32_t one = HYAPIParticleGroups::GetparticleGroupCount(first);
    spawner->StartSpawning(1);
    // The second pour lands on the same spot, yet the first group keeps its size while the system
    // holds twice as many particles. Touching is not enough to merge groups.
    EXPECT_EQ(HYAPIParticleGroups::GetparticleGroupCount(first), one);
    EXPECT_EQ(ParticleCount(*system), 2 * one);
}

TEST_F(BehaviourScene, APrefabSpawnerLaunchesTurnedCopiesTowardsItsTarget) {
    // A fixed seed gives the same turns in every run, so the comparison of the two start rotations
    // cannot fail by chance.
    Engine::Random::InitState(7);
    auto prefab = Engine::GameObject::Create("crate").Lock();
    // The template must not take part in the scene itself: it is inactive and its body has
    // SpawnOnPlay off, so start-up creates no native body for it.
    prefab->SetActive(false);
    auto templateBody = prefab->AddComponent<HYBody>().Lock();
    templateBody->BodyType = HYBodyTypes::Dynamic;
    templateBody->SpawnOnPlay = false;
    Box(prefab, {0.5f, 0.5f});
    auto spawner = Child("spawner", {2, 3, 0})->AddComponent<HYPrefabSpawner>().Lock();
    spawner->IsLoop = false;
    spawner->Prefab = prefab;
    spawner->target = Target({4, 3, 0});
    Wake();
    spawner->StartSpawning(2);
    // The argument includes inactive objects. The copies come from an inactive prefab and are
    // inactive themselves, so a plain search would miss them; the template is found as well and is
    // filtered out below.
    const auto bodies = Engine::Object::FindObjectsOfType<HYBody>(true);
    std::vector<std::shared_ptr<HYBody>> copies;
    for (const auto& b : bodies) {
        if (auto body = b.Lock(); body && body.get() != templateBody.get())
            copies.push_back(body);
    }
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0]->myIndex(), copies[1]->myIndex());
    for (const auto& copy : copies) {
        // Already set on an inactive copy: the spawner creates the native body as it launches,
        // without waiting for the object to be activated.
        EXPECT_TRUE(copy->Initialised);
        EXPECT_EQ(copy->GameObject()->Name(), "crate(Clone)");
        EXPECT_EQ(copy->Transform()->Position(), Engine::Vector3(2, 3, 0));
        // Bodies on inactive objects are left out when poses are read back after a step, so
        // without this the transforms would stay at x = 2 and the last check would fail.
        copy->GameObject()->SetActive(true);
    }
    EXPECT_NE(copies[0]->StartRotation, copies[1]->StartRotation); // turned by chance
    // The target is 2 to the right of the spawner, so the impulse is 2. A 0.5 by 0.5 square of
    // density 1 has a mass of 0.25, which gives a speed of 8. The chance turn does not bend it,
    // because the impulse is along the world axes.
    for (const auto& copy : copies)
        EXPECT_NEAR(Velocity(*copy).x, 2.0f / 0.25f, 1e-3f); // impulse over the square's mass
    StepFrames(3);
    for (const auto& copy : copies)
        EXPECT_GT(copy->Transform()->Position().x, 2.0f);
}

TEST_F(BehaviourScene, ABodyDeleterDeletesEveryBodyTouchingItsOwnInOneStep) {
    // Needed before Wake(), as the listener is registered with the world during start-up.
    manager_->UseContactListener = true;
    auto deleter = Body("deleter", HYBodyTypes::Static, {0, 0, 0});
    deleter->GameObject()->AddComponent<DeleteBodyOnContact>();
    auto a = Body("a", HYBodyTypes::Dynamic, {-0.9f, 0, 0});
    auto b = Body("b", HYBodyTypes::Dynamic, {0.9f, 0, 0});
    auto apart = Body("apart", HYBodyTypes::Dynamic, {0, 5, 0});
    Wake();
    // Kept by value because the bodies are about to be deleted and are looked up by index
    // afterwards.
    const std::int32_t ia = a->myIndex(), ib = b->myIndex();
    // Stops on the very frame in which a disappears. The check on b runs with no further step,
    // which is what proves that both went together.
    ASSERT_TRUE(Harness().StepUntil([&] { return manager_->FindBody(ia) == nullptr; }, 10));
    EXPECT_EQ(manager_->FindBody(ib), nullptr); // in the same step
    EXPECT_NE(manager_->FindBody(apart->myIndex()), nullptr);
    EXPECT_NE(manager_->FindBody(deleter->myIndex()), nullptr);
    // A piece of the error message that the next test expects; it must not appear while the
    // listener is on.
    EXPECT_FALSE(HasLog("Use Contact Listener"));
}

TEST_F(BehaviourScene, ABodyDeleterWithoutTheContactListenerLogsAndDeletesNothing) {
    auto deleter = Body("deleter", HYBodyTypes::Static, {0, 0, 0});
    deleter->GameObject()->AddComponent<DeleteBodyOnContact>();
    auto a = Body("a", HYBodyTypes::Dynamic, {-0.9f, 0, 0});
    Wake();
    StepFrames(5);
    // The text has to match the logged message letter for letter, so a change to either must be
    // made in both places.
    EXPECT_TRUE(HasLog("This body destroyer needs 'Use Contact Listener' in the HYManager component in this "
                       "scene to be set to reue in order to work",
                       Engine::LogType::Error));
    EXPECT_NE(manager_->FindBody(a->myIndex()), nullptr);
}

TEST_F(BehaviourScene, ASpawnerPouringIntoADestroyerForAMinuteTakesNoMoreMemory) {
    // Set before Wake(), since the world is created with the manager's gravity.
    manager_->Gravity = {0, -9.81f};
    auto system = System();
    auto spawner = Child("spawner", {0, 0, 0})->AddComponent<HYParticleSpawner>().Lock();
    spawner->target = Target({0, -1, 0});
    auto group = spawner->GameObject()->AddComponent<HYParticleGroupCircle>().Lock();
    group->SpawnOnPlay = false;
    group->Radius = 0.2f;
    auto drain = Child("drain", {0, -3, 0});
    // Covers y from -4 to -2 and x from -2 to 2, so the stream poured at the origin falls about
    // two units before it is destroyed.
    Box(drain, {4, 2});
    std::int32_t destroyed = 0;
    drain->AddComponent<HYParticleDestroyer>().Lock()->SetDestroyListener(
        [&](const std::vector<std::int32_t>& counts) { destroyed += counts[0]; });
    Wake();
    auto runSeconds = [&](int seconds) {
        for (int i = 0; i < seconds * 60; ++i)
            Step();
    };
    // Lets the pools and buffers grow to their working size first; a baseline taken at the start
    // would count that normal growth as a leak.
    runSeconds(10);
    // The allocator's own count of bytes in use, which also moves under a sanitizer's allocator.
    const std::int64_t heap = Engine::Profiler::ManagedHeapUsedSize();
    // With a reading of zero the final comparison would measure nothing.
    ASSERT_GT(heap, 0);
    const std::size_t pooled = system->HYParticlePool.objPool.size();
    runSeconds(50);
    EXPECT_GT(destroyed, 0);
    // At the default ten pours a second, a minute brings about 600 pours of at least one particle
    // each. Staying under 300 is therefore possible only if the drain keeps up.
    EXPECT_LT(system->Particles->size(), 300u); // drained as fast as it is poured
    EXPECT_LE(system->HYParticlePool.objPool.size(), pooled + 64);
    // The last 50 s hold about 500 pours, so the 64 KiB of slack are used up by a leak of some 132
    // bytes per pour.
    EXPECT_LE(Engine::Profiler::ManagedHeapUsedSize(), heap + 64 * 1024);
}
