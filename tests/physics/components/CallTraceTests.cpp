// The exact calls that scenes make into the physics library, read from its recording build: the
// manager's start-up order, a box fixture's shape and fixture calls, a step and the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RecordedScene.h"
#include "physics/components/HYBody.h"
#include "physics/components/HYFixture.h"
#include "physics/components/HYJoint.h"
#include "physics/components/HYManager.h"
#include "physics/components/HYParticleGroup.h"
#include "physics/components/HYParticleSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

using namespace Orbina::Physics;

namespace {
using CallTrace = PhysicsTesting::RecordedScene;
} // namespace

// Each recorded line shows a call, its arguments and its result. Handles are numbered h1, h2 and
// so on in the order they are made, so a line can be followed to the calls that use its result.
// Take() returns the calls since the previous Take().
TEST_F(CallTrace, ABoxFixtureFromStartUpToTheEnd) {
    auto body = Body({3, 4, 0}, HYBodyTypes::Dynamic);
    auto box = body->GameObject()->AddComponent<HYFixtureBox>().Lock();
    box->pointsList = nullptr; // made from Size when the fixture is built
    box->Size = {2, 1};
    // True asks for the contact listener, which adds the SetContactListener call; the traces
    // started with false have none.
    Manager(true);
    Wake();
    // The size of 2 by 1 becomes four corners at 1 and 0.5 from the centre, after a leading 4 for
    // their number. They are relative to the body: its position (3, 4) appears in CreateBody
    // alone. The order matters, as every call needs a handle from an earlier one.
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "CreateWorld(0, -9.81) -> h1",
                          "SetContactListener(h1) -> h2",
                          "CreateBody(h1, 1, 3, 4, 0, 0.1, 0.1, true, false, false, 1, 0) -> h3",
                          "GetPolygonShapeDef([4, -1, 0.5, -1, -0.5, 1, -0.5, 1, 0.5]) -> h4",
                          "AddFixture(h3, 0, h4, 1, 0.1, 0.2, false, 0) -> h5",
                          "SetFixtureFilterData(h5, 0, 1, 65535)",
                      }));

    // One fixed step: the step with the manager's own time step, the contacts, the poses.
    ASSERT_TRUE(Harness().StepUntil([&] { return AnyCall(); }, 10));
    // 0.016666668 is 1/60 as a float. Contacts and poses are read after the step so that they show
    // its outcome; the pose query takes the moving bodies' handles and their number.
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "StepWithParticleIterations(h1, 0.016666668, 6, 2, 2) -> 0.016666668",
                          "UpdateContactListener(h2) -> buffer",
                          "GetAllBodyInfo([h3], 1) -> buffer",
                      }));

    // Ending the manager makes a single call on the world handle. Body, fixture and listener get
    // no release calls of their own.
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::GameObject>(managerObject_));
    EXPECT_EQ(Take(), (std::vector<std::string>{"End(h1) -> 1"}));
}

TEST_F(CallTrace, StepsWithoutAMovingCreatedBodyMakeNoPoseQuery) {
    struct Case {
        const char* label;
        HYBodyTypes type;
        bool objectActive;
        bool spawnOnPlay;
    };
    // Each row removes a different condition for the pose query: a body that can move, an active
    // object, a native body that exists.
    const Case cases[] = {
        {"static bodies only", HYBodyTypes::Static, true, true},
        {"a dynamic body on an inactive object", HYBodyTypes::Dynamic, false, true},
        {"a dynamic body not created at start-up", HYBodyTypes::Dynamic, true, false},
    };
    for (const Case& c : cases) {
        auto ground = Body({0, 0, 0}, HYBodyTypes::Static);
        auto body = Body({0, 3, 0}, c.type);
        body->SpawnOnPlay = c.spawnOnPlay;
        Manager(false);
        Wake();
        // Deactivated after start-up, so the body was created and keeps its native body.
        body->GameObject()->SetActive(c.objectActive);
        // Throws away the start-up calls, so that only those of the stepped frames are checked.
        Take();
        StepFrames(20);
        const auto calls = Take();
        // Makes sure the world was stepped at all; otherwise finding no pose query would prove
        // nothing. Searching backwards from position 0 with rfind can match only at the start, so
        // it is a prefix test.
        EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                               [](const std::string& call) {
                                   return call.rfind("StepWithParticleIterations", 0) == 0;
                               }),
                  calls.end())
            << c.label;
        for (const std::string& call : calls)
            EXPECT_NE(call.rfind("GetAllBodyInfo", 0), 0u) << c.label << ": " << call;
        // Each case builds its own scene in the same engine. Anything left behind would be found
        // by the next Wake() and, in the case of a moving body, bring the pose query back.
        for (auto object : {managerObject_, ground->GameObject().Lock(), body->GameObject().Lock()})
            Engine::Object::DestroyImmediate(Engine::Ref<Engine::GameObject>(object));
    }
}

TEST_F(CallTrace, StartUpCreatesBodiesInFindOrderEachWithItsFixturesThenTheJoints) {
    auto first = Body({0, 0, 0}, HYBodyTypes::Static);
    auto circle = first->GameObject()->AddComponent<HYFixtureCircle>().Lock();
    // A chain with just two points is built as a single edge, as the GetEdgeShapeDef call shows.
    auto edge = first->GameObject()->AddComponent<HYFixtureChainShape>().Lock();
    *edge->pointsList = {{0, 0, 0}, {1, 0, 0}};
    edge->categoryBits = 2;
    // Placed between the other two to show that a skipped body leaves no gap: it gets no
    // CreateBody call, and the next body still takes index 1, the last argument of its call.
    auto later = Body({1, 1, 0}, HYBodyTypes::Kinematic);
    later->SpawnOnPlay = false;
    auto second = Body({0, 2, 0}, HYBodyTypes::Dynamic);
    second->FixedRotation = true;
    // Joints need the handles of both bodies, here h2 and h7, so they come after all bodies. The
    // weld sits at the origin: that is (0, 0) seen from the first body and (0, -2) from the
    // second, which stands at (0, 2).
    auto weld = Engine::GameObject::Create("weld").Lock()->AddComponent<HYJointWeld>().Lock();
    weld->BodyA = first->GameObject().Lock();
    weld->BodyB = second->GameObject().Lock();
    Manager(false);
    Wake();
    // Fixtures follow their own body before the next body is created, in the order they were
    // added, and the last argument of AddFixture counts them: 0 for the circle, 1 for the edge.
    // The edge's category 2 shows up in its filter call.
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "CreateWorld(0, -9.81) -> h1",
                          "CreateBody(h1, 0, 0, 0, 0, 0.1, 0.1, true, false, false, 1, 0) -> h2",
                          "GetCircleShapeDef(0.25, 0, 0) -> h3",
                          "AddFixture(h2, 1, h3, 1, 0.1, 0.2, false, 0) -> h4",
                          "SetFixtureFilterData(h4, 0, 1, 65535)",
                          "GetEdgeShapeDef(0, 0, 1, 0) -> h5",
                          "AddFixture(h2, 2, h5, 1, 0.1, 0.2, false, 1) -> h6",
                          "SetFixtureFilterData(h6, 0, 2, 65535)",
                          "CreateBody(h1, 1, 0, 2, 0, 0.1, 0.1, true, true, false, 1, 1) -> h7",
                          "CreateWeldJoint(h1, h2, h7, 0, 0, 0, -2, false) -> h8",
                      }));
}

TEST_F(CallTrace, ParticleSystemsStartAfterTheBodiesAndPourTheirGroupsWithClampedColours) {
    auto manager = Manager(false);
    manager->DebugMessages = false; // a debug build keeps it, and counts the particles for its log
    auto system = managerObject_->AddComponent<HYParticleSystem>().Lock();
    system->ParticleAmountLimit = 50;
    system->DestroyByAgeAllowed = false;
    auto groupObject = Engine::GameObject::Create("group").Lock();
    groupObject->Transform()->SetPosition({1, 2, 0});
    auto group = groupObject->AddComponent<HYParticleGroupCircle>().Lock();
    // Channels are clamped to 0..1 and then scaled to bytes with the fraction cut off: 2.0 becomes
    // 255, 0.5 becomes 127 (from 127.5) and -1.0 becomes 0.
    group->_Color = {2.0f, 0.5f, -1.0f, 1.0f};
    group->UserData = 3;
    group->Stride = 0.05f;
    group->LifeTime = 4;
    group->Strenght = 0.5f;
    Wake();
    const auto calls = Take();
    // Has to stop the test on failure, as the lines below use end() - 1 and back(), which need a
    // filled list.
    ASSERT_EQ(calls.size(), 9u);
    // The limits are set before the group is poured, so they already apply to it. The group's
    // position (1, 2) goes into the circle shape while the group's own position stays 0, and the
    // shape is released once the group is made.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.end() - 1),
              (std::vector<std::string>{
                  "CreateWorld(0, -9.81) -> h1",
                  "CreateParticleSystem(h1, 0.1, 0.6, 1, 0) -> h2",
                  "SetDestructionByAge(h2, false)",
                  "SetMaxParticleCount(h2, 50)",
                  "SetParticleSystemIndex(h2, 0)",
                  "GetCircleShapeDef(0.25, 1, 2) -> h3",
                  "CreateParticleGroup(h2, 0, 0, 0, 0.5, 0, 0, 0, h3, 255, 127, 0, 255, 0.05, 4, 3) -> h4",
                  "ReleaseShape(h3) -> 1",
              }));
    // Only the arguments are compared; the result is left open. Gravity is passed as its size,
    // 9.81, without the sign.
    EXPECT_EQ(calls.back().rfind("GetParticleIterations(9.81, 0.1, 0.016666668) -> ", 0), 0u) << calls.back();

    // The system reads back the columns switched on at each fixed step.
    ASSERT_TRUE(Harness().StepUntil([&] { return system->Particles.has_value(); }, 10));
    const auto step = Take();
    EXPECT_NE(std::find(step.begin(), step.end(),
                        "GetParticlesDetails(h2, true, true, false, false, false, false) -> buffer"),
              step.end());
}
