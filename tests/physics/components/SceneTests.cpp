// Scenes with a physics manager stepped by the engine through the real library: start-up, poses,
// contact dispatch, ray casts and the second-manager refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/api/HYAPIBody.h"
#include "physics/api/HYAPIFixture.h"
#include "physics/api/HYAPIShape.h"
#include "physics/components/HYBody.h"
#include "physics/components/HYColors.h"
#include "physics/components/HYManager.h"
#include "physics/components/HYRayCaster.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Exceptions.h"
#include "support/EngineHarness.h"

using namespace Orbina::Physics;

namespace {

// Scenes are built in a fixed order: Body() and Manager() set up the components, Wake() activates
// the manager's object so that the world and the spawning bodies are created, and only then does
// Square() have a native body in ThingPtr to attach to. After that the tests step the engine and
// compare transforms, handler calls and contact arrays with what the bodies report.
class PhysicsScene : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override { Engine::Time::SetFixedDeltaTime(1.0f / 60.0f); }

    // A body on an object of its own; the object stays inactive until the scene is woken.
    std::shared_ptr<HYBody> Body(const char* name, HYBodyTypes type, Engine::Vector3 position,
                                 float rotation = 0) {
        auto object = Engine::GameObject::Create(name).Lock();
        object->Transform()->SetPosition(position);
        object->Transform()->SetLocalEulerAngles({0, 0, rotation});
        auto body = object->AddComponent<HYBody>().Lock();
        // Setting the type after AddComponent is early enough, because the native body is created
        // only by the manager's start-up or by a direct call to Initialise.
        body->BodyType = type;
        return body;
    }

    // A square fixture of side `side` added through the binding (fixture components come later).
    static void Square(const HYBody& body, float side, std::int32_t fixtureIndex = 0) {
        const float h = side / 2;
        // The leading 4 is the number of corners, followed by their x,y pairs centred on the body.
        // Side 1 gives h = 0.5 and corners (-0.5,-0.5), (0.5,-0.5), (-0.5,0.5), (0.5,0.5). If
        // corners are added, the count has to change with them.
        std::vector<float> v{4, -h, -h, h, -h, h, h, -h, h};
        HYAPIFixture::AddFixture(body.ThingPtr, static_cast<std::int32_t>(HYShapeTypes::Box),
                                 HYAPIShape::GetPolygonShapeDef(v), 1.0f, 0.5f, 0, false, fixtureIndex);
    }

    // The manager on an inactive object: waking it (Wake) runs the start-up.
    std::shared_ptr<HYManager> Manager(bool contacts = false) {
        managerObject_ = Engine::GameObject::Create("HYManager").Lock();
        // Deactivating before AddComponent holds the start-up back, so UseContactListener and any
        // bodies a test adds are in place before the world is built.
        managerObject_->SetActive(false);
        auto manager = managerObject_->AddComponent<HYManager>().Lock();
        manager->UseContactListener = contacts;
        return manager;
    }
    // Needs an earlier call to Manager(), since managerObject_ is null until then.
    void Wake() { managerObject_->SetActive(true); }

    // A box overlapping the ground from the start, in a woken world that reads contacts.
    struct Touching {
        std::shared_ptr<HYBody> box, ground;
        std::shared_ptr<HYManager> manager;
    };
    Touching BoxOnGround() {
        // Braced initialisers run left to right, so the box is created first and the manager last.
        // With sides of 1, the box's lower edge is at 0.6 - 0.5 = 0.1 and the ground's upper edge
        // at 0.5, an overlap of 0.4 that needs no fall to make contact.
        Touching scene{Body("box", HYBodyTypes::Dynamic, {0, 0.6f, 0}),
                       Body("ground", HYBodyTypes::Static, {0, 0, 0}), Manager(true)};
        Wake();
        Square(*scene.box, 1.0f);
        Square(*scene.ground, 1.0f);
        return scene;
    }

    // Holds the object of the latest Manager() call, which Wake() activates and to which a test
    // can add a second manager.
    std::shared_ptr<Engine::GameObject> managerObject_;
};

} // namespace

TEST_F(PhysicsScene, StartUpCreatesTheSpawnedBodiesAndCopiesPosesWithTheStartRotation) {
    Engine::Application::SetIsEditor(true); // start-up details are logged in the editor
    auto falling = Body("falling", HYBodyTypes::Dynamic, {1, 5, 3}, 30);
    auto ground = Body("ground", HYBodyTypes::Static, {0, 0, 0});
    auto later = Body("later", HYBodyTypes::Dynamic, {4, 4, 0});
    // Keeps start-up from creating this body, which leaves it free for the explicit Initialise
    // below.
    later->SpawnOnPlay = false;
    auto manager = Manager();
    Wake();

    ASSERT_NE(manager->GetPtr(), nullptr);
    EXPECT_TRUE(HasLog("World Created at: 0x"));
    EXPECT_TRUE(HasLog("3 Bodies created")); // every body found, spawned or not
    EXPECT_TRUE(falling->Initialised);
    EXPECT_TRUE(ground->Initialised);
    EXPECT_FALSE(later->Initialised);
    EXPECT_EQ(manager->allBodies.size(), 2u);
    // The two spawned bodies took indices 0 and 1, so the counter stands at the next free one, 2.
    EXPECT_EQ(manager->bodiesIndex, 2);
    EXPECT_FLOAT_EQ(falling->StartRotation, 30.0f);
    Square(*falling, 0.5f);

    StepFrames(30);
    const Engine::Vector3 p = falling->Transform()->Position();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_LT(p.y, 5.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f); // z is the object's own
    // The displayed angle is the start rotation plus the turn the body has made since, not the
    // native angle alone.
    EXPECT_NEAR(falling->Transform()->LocalEulerAngles().z, 30.0f + falling->GetDiff(), 1e-3f);
    EXPECT_EQ(ground->Transform()->Position().y, 0.0f);

    // A body created later takes the next index; an index is never reused.
    later->Initialise(*manager);
    EXPECT_EQ(later->myIndex(), 2);
    falling->DeleteBody();
    EXPECT_EQ(manager->allBodies.count(falling->myIndex()), 0u);
    // Read after the deletion, so the exact comparison below fails if even one more pose is
    // copied.
    const float y = falling->Transform()->Position().y;
    StepFrames(5);
    EXPECT_EQ(falling->Transform()->Position().y, y); // no pose once deleted
}

TEST_F(PhysicsScene, APoseCopyTurnsTheObjectAboutZAloneFromItsStartRotation) {
    auto body = Body("tilted", HYBodyTypes::Dynamic, {0, 5, 0});
    // The x tilt of 20 is there to be lost: a pose copy writes a rotation about z only, so x must
    // read 0 afterwards.
    body->Transform()->SetLocalEulerAngles({20, 0, 30});
    Manager();
    Wake();
    EXPECT_NEAR(body->StartRotation, 30.0f, 1e-3f);
    Square(*body, 0.5f);
    HYAPIBody::ApplyAngularImpulseToBody(body->ThingPtr, 0.05f, true);
    StepFrames(10);
    // Without a real turn the angle check below would pass on the start rotation alone.
    ASSERT_NE(body->GetDiff(), 0.0f);
    const Engine::Vector3 angles = body->Transform()->LocalEulerAngles();
    EXPECT_NEAR(angles.x, 0.0f, 1e-4f);
    EXPECT_NEAR(angles.y, 0.0f, 1e-4f);
    // Adding 720 keeps the sum positive for fmod, which otherwise keeps a negative sign. A turn of
    // -50 gives 30 - 50 + 720 = 700, which wraps to 340.
    const float expected = std::fmod(30.0f + body->GetDiff() + 720.0f, 360.0f);
    EXPECT_NEAR(angles.z, expected, 1e-3f);
}

TEST_F(PhysicsScene, ABodyOnAnInactiveObjectKeepsItsPose) {
    auto body = Body("body", HYBodyTypes::Dynamic, {0, 10, 0});
    Manager();
    Wake();
    // Deactivated only after Wake(), so the body already exists in the world and it is the pose
    // copy that is skipped.
    body->GameObject()->SetActive(false);
    StepFrames(10);
    EXPECT_EQ(body->Transform()->Position().y, 10.0f);
    EXPECT_FALSE(body->shouldUpdate());
}

TEST_F(PhysicsScene, TwoManagersEachLogTheErrorAndBuildNoWorld) {
    auto body = Body("body", HYBodyTypes::Dynamic, {0, 10, 0});
    auto first = Manager();
    // Both managers share one object, so a single Wake() starts them together and each finds the
    // other, which makes two errors rather than one.
    auto second = managerObject_->AddComponent<HYManager>().Lock();
    Wake();
    int errors = 0;
    for (const auto& line : Log())
        errors +=
            line.message == "There is more than one LiquidFunManager in your scene. There can be only one!";
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(first->GetPtr(), nullptr);
    EXPECT_EQ(second->GetPtr(), nullptr);
    EXPECT_FALSE(body->Initialised);
    StepFrames(3); // a manager without a world skips its step
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::GameObject>(managerObject_));
}

TEST_F(PhysicsScene, ContactsReachBothBodiesAndADeletedBodyIsSkipped) {
    auto [box, ground, manager] = BoxOnGround();
    // The first element is the number of contacts. Nothing has been stepped yet, so the list is
    // just a zero; once the squares touch, the same element reads 1.
    EXPECT_EQ(box->GetContacts(), std::vector<std::int32_t>{0});

    std::vector<HYContactFixFix> boxSeen, groundSeen;
    box->RegisterHandler([&](const HYContactFixFix& c) { boxSeen.push_back(c); });
    ground->RegisterHandler([&](const HYContactFixFix& c) { groundSeen.push_back(c); });
    ASSERT_TRUE(Harness().StepUntil([&] { return !boxSeen.empty(); }, 120));
    ASSERT_FALSE(groundSeen.empty());
    // Both handlers get the record with the same A and B order; it is not swapped to put the
    // receiving body first.
    EXPECT_EQ(boxSeen.front().BodyAIndex, groundSeen.front().BodyAIndex);
    EXPECT_EQ(boxSeen.front().BodyBIndex, groundSeen.front().BodyBIndex);
    EXPECT_EQ(boxSeen.front().Normal.z, 0.0f);
    ASSERT_TRUE(manager->ContactListener()->FixtureFixtureContacts.has_value());
    EXPECT_EQ(box->GetContacts().front(), 1);

    // Whichever body comes first in the record deletes the other: the other side is skipped.
    const HYContactFixFix record = boxSeen.front();
    // Looking the bodies up by the record's indices avoids assuming whether the box or the ground
    // is A.
    HYBody* first = manager->FindBody(record.BodyAIndex);
    HYBody* other = manager->FindBody(record.BodyBIndex);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    int otherCalls = 0;
    other->RegisterHandler([&](const HYContactFixFix&) { ++otherCalls; });
    // This runs in the middle of dispatching a record, so the second body has to be looked up
    // again after the first handler returns for the count to stay 0.
    first->RegisterHandler([&](const HYContactFixFix&) { other->DeleteBody(); });
    Step();
    EXPECT_EQ(otherCalls, 0);

    // Unregistering with another callback still clears the handler.
    boxSeen.clear();
    box->RegisterHandler([&](const HYContactFixFix& c) { boxSeen.push_back(c); });
    // A different lambda is passed on purpose: the argument is not matched against the registered
    // handler.
    box->UnRegisterHandler([](const HYContactFixFix&) {});
    StepFrames(3);
    EXPECT_TRUE(boxSeen.empty());
}

TEST_F(PhysicsScene, AHandlerReadsTheContactsOfTheStepItIsCalledIn) {
    auto [box, ground, manager] = BoxOnGround();

    // The first step with a contact: the array the handler finds is already that step's, holding
    // the record it was handed.
    bool called = false;
    bool holdsRecord = false;
    box->RegisterHandler([&](const HYContactFixFix& c) {
        if (called)
            return;
        // Set before the assertion, because a failed ASSERT only leaves the lambda. Stepping still
        // ends, and holdsRecord stays false for the check after it.
        called = true;
        const auto& records = manager->ContactListener()->FixtureFixtureContacts;
        ASSERT_TRUE(records.has_value());
        for (const HYContactFixFix& r : *records)
            holdsRecord = holdsRecord || (r.BodyAIndex == c.BodyAIndex && r.BodyBIndex == c.BodyBIndex &&
                                          r.Normal == c.Normal && r.IsTouching == c.IsTouching);
    });
    ASSERT_TRUE(Harness().StepUntil([&] { return called; }, 120));
    EXPECT_TRUE(holdsRecord);
}

TEST_F(PhysicsScene, WithoutTheListenerTheContactArraysStayAbsent) {
    auto manager = Manager(false);
    Wake();
    StepFrames(2);
    // The listener object exists even with the option off; only its optional array has no value,
    // which differs from an array with no contacts.
    ASSERT_NE(manager->ContactListener(), nullptr);
    EXPECT_FALSE(manager->ContactListener()->FixtureFixtureContacts.has_value());
}

TEST_F(PhysicsScene, RayCastsReportFixtureHitsOrNone) {
    auto wall = Body("wall", HYBodyTypes::Static, {0, 0, 0});
    Manager();
    Wake();
    Square(*wall, 1.0f);
    auto start = Engine::GameObject::Create("start").Lock();
    auto end = Engine::GameObject::Create("end").Lock();
    start->Transform()->SetPosition({-3, 0, 0});
    end->Transform()->SetPosition({3, 0, 0});
    auto caster = Engine::GameObject::Create("caster").Lock()->AddComponent<HYRayCaster>().Lock();
    caster->StartPoint = start;
    caster->EndPoint = end;
    const auto hits = caster->RaycastWorld();
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].WhatDidIHit, HYRayCastHitType::HYFixture);
    EXPECT_EQ(hits[0].ParentIndex, wall->myIndex());
    // The ray runs along y = 0 from x = -3 to 3 and first meets the wall's left face, at 0 - 1/2 =
    // -0.5.
    EXPECT_NEAR(hits[0].Position.x, -0.5f, 1e-3f);
    EXPECT_EQ(hits[0].Position.z, 0.0f);

    // The ray now goes straight up at x = -3, 2.5 units left of the wall, so a miss must give an
    // empty list.
    end->Transform()->SetPosition({-3, 5, 0});
    EXPECT_TRUE(caster->RaycastWorld().empty());
}

TEST_F(PhysicsScene, ARayCastWithoutBothEndPointsFailsAsAMissingReference) {
    Manager();
    Wake();
    auto point = Engine::GameObject::Create("point").Lock();
    auto gone = Engine::GameObject::Create("gone").Lock();
    // The shared pointer stays non-null after the engine destroys the object, so this case needs
    // the engine's own liveness check and not just a null test.
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::GameObject>(gone));
    struct Case {
        const char* label;
        std::shared_ptr<Engine::GameObject> start, end;
    };
    const Case cases[] = {
        {"no end point", point, nullptr},
        {"no start point", nullptr, point},
        {"neither", nullptr, nullptr},
        {"a destroyed end point", point, gone},
    };
    auto caster = Engine::GameObject::Create("caster").Lock()->AddComponent<HYRayCaster>().Lock();
    for (const Case& c : cases) {
        caster->StartPoint = c.start;
        caster->EndPoint = c.end;
        EXPECT_THROW(caster->RaycastWorld(), Runtime::NullReferenceException) << c.label;
    }
}

TEST_F(PhysicsScene, OutlineColoursFollowTypeAndState) {
    auto body = Body("body", HYBodyTypes::Kinematic, {0, 0, 0});
    body->SpawnOnPlay = false;
    EXPECT_EQ(body->GetColor(), HYColors::KinematicAwake); // before creation: the awake entry
    // A value with no colour of its own falls back to opaque white.
    body->BodyType = static_cast<HYBodyTypes>(7);
    EXPECT_EQ(body->GetColor(), Engine::Color(1, 1, 1, 1));
    body->BodyType = HYBodyTypes::Dynamic;
    auto manager = Manager();
    Wake();
    // SpawnOnPlay is off, so Wake() left the body uncreated; from here on the colour can follow
    // the state of a real body, which starts awake.
    body->Initialise(*manager);
    EXPECT_EQ(body->GetColor(), HYColors::DynamicAwake);
}
