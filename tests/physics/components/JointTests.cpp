// Joints of the ten kinds over bodies of a real world, seen through the recording build of the
// library: the creation arguments and settings each kind sends, gears last, the refusals, the mouse
// target, deletion, and limits that hold while the world steps.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "RecordedScene.h"
#include "physics/api/HYAPIJoint.h"
#include "physics/components/HYFixture.h"
#include "physics/components/HYJoint.h"

using namespace Orbina::Physics;

namespace {

// Compared with whole log messages, so the two joined literals must match the logged text exactly,
// including the space between them.
constexpr const char* kGearError =
    "This Gear Joint must be assigned 2 Other Joints in order to be created, also both "
    "joints need to be a type of either HYJointRevolute or HYJointPrismatic";

// Bodies and joints are set up first and Start then creates them, while the recording keeps the
// library calls made. Reading the recording also empties it, so each check sees only the calls
// since the last read.
class Joints : public PhysicsTesting::RecordedScene {
protected:
    // A body with a small box, so that dynamic bodies have mass.
    std::shared_ptr<HYBody> Solid(Engine::Vector3 position, HYBodyTypes type = HYBodyTypes::Dynamic) {
        auto body = Body(position, type);
        auto box = body->GameObject()->AddComponent<HYFixtureBox>().Lock();
        *box->pointsList = HYShapeTools::MakeBoxPoints({0.5f, 0.5f});
        return body;
    }
    // The joint sits on an object of its own, whose position and rotation in degrees supply the
    // anchors and axes of several kinds. A null body is passed on as a null reference, which the
    // refusal tests rely on.
    template <class J>
    std::shared_ptr<J> Joint(Engine::Vector3 at, const std::shared_ptr<HYBody>& a,
                             const std::shared_ptr<HYBody>& b, float rotation = 0) {
        auto object = Engine::GameObject::Create("joint").Lock();
        object->Transform()->SetPosition(at);
        object->Transform()->SetLocalEulerAngles({0, 0, rotation});
        auto joint = object->AddComponent<J>().Lock();
        joint->BodyA = a ? a->GameObject().Lock() : nullptr;
        joint->BodyB = b ? b->GameObject().Lock() : nullptr;
        return joint;
    }
    // Called once the bodies and joints are configured; fields changed later no longer influence
    // the creation calls.
    void Start() {
        Manager(false);
        Wake();
    }
    // The recorded calls that name a joint, with every handle written as h.
    std::vector<std::string> JointCalls() {
        // Takes the whole recording, so calls that do not name a joint are dropped for good.
        // Handles are numbered differently as the scene changes; writing h12 as h lets the tests
        // compare whole lines.
        std::vector<std::string> out;
        for (const std::string& line : Take()) {
            if (line.find("Joint") != std::string::npos)
                out.push_back(std::regex_replace(line, std::regex("h[0-9]+"), "h"));
        }
        return out;
    }
    // Counts messages equal to the text, not messages that merely contain it.
    int Count(std::string_view text) const {
        int n = 0;
        for (const auto& line : Log())
            n += line.message == text;
        return n;
    }
};

using Lines = std::vector<std::string>;

} // namespace

// All joints connect ground at (0, 0) with a wheel at (3, 4), so each anchor can be worked out by
// subtracting those positions from the joint's own. The expected calls also fix the order: a
// joint's settings directly follow its creation.
TEST_F(Joints, EachKindSendsItsCreationArgumentsThenItsSettings) {
    auto ground = Solid({0, 0, 0}, HYBodyTypes::Static);
    auto wheel = Solid({3, 4, 0});
    // The joint's position (1, 0) is the pivot: seen from ground it is (1, 0), and from the wheel
    // (1 - 3, 0 - 4) = (-2, -4).
    auto revolute = Joint<HYJointRevolute>({1, 0, 0}, ground, wheel);
    // Motor and limit calls are sent only for joints that turn them on. Here that adds three motor
    // calls and two limit calls.
    revolute->HasMotor = true;
    revolute->HasLimits = true;
    // The position (9, 9) appears nowhere in the call; this kind uses its anchor offsets. The
    // length is sqrt(3 * 3 + 4 * 4) = 5, and the 0.5 offset on body A does not change it.
    auto distance = Joint<HYJointDistance>({9, 9, 0}, ground, wheel);
    distance->BodyAAnchorOffset = {0.5f, 0};
    distance->CollideConnected = true;
    auto friction = Joint<HYJointFriction>({0, 0, 0}, ground, wheel);
    auto mouse = Joint<HYJointMouse>({0, 0, 0}, ground, wheel);
    // The ground anchors lie 1 to each side of (0, 6). The rope to body A is sqrt(1 + 36) =
    // 6.0827627 long, and the one to body B sqrt(4 + 4) = 2.828427.
    auto pulley = Joint<HYJointPulley>({0, 6, 0}, ground, wheel);
    auto rope = Joint<HYJointRope>({0, 0, 0}, ground, wheel);
    // The common point (1, 1) is (1, 1) from ground and (1 - 3, 1 - 4) = (-2, -3) from the wheel.
    auto weld = Joint<HYJointWeld>({1, 1, 0}, ground, wheel);
    // Placed on the wheel itself, so the anchor on body B is (0, 0).
    auto wheelJoint = Joint<HYJointWheel>({3, 4, 0}, ground, wheel);
    wheelJoint->HasMotor = true;
    Start();
    EXPECT_EQ(JointCalls(),
              (Lines{
                  "CreateRevoluteJoint(h, h, h, 1, 0, -2, -4, false) -> h",
                  "EnableRevoluteJointMotor(h, true)",
                  "SetRevoluteJointMaxMotorTorque(h, 500)",
                  "SetRevoluteJointMotorSpeed(h, 1.5)",
                  "EnableRevoluteJointLimits(h, true)",
                  "SetRevoluteJointLimits(h, -0.5235988, 3.6651914)",
                  // The length is the objects' distance, whatever the anchors.
                  "CreateDistanceJoint(h, h, h, 0.5, 0, 0, 0, 5, true) -> h",
                  "SetDistanceJointDampingRatio(h, 1)",
                  "SetDistanceJointFrequency(h, 4)",
                  "CreateFrictionJoint(h, h, h, 0, 0, 0, 0, false) -> h",
                  "SetFrictionJointMaxForce(h, 10)",
                  "SetFrictionJointMaxTorque(h, 10)",
                  // The target starts at body B; collide-connected is always true.
                  "CreateMouseJoint(h, h, h, 3, 4, true) -> h",
                  "SetMouseJointMaxForce(h, 10000)",
                  "SetMouseJointDampingRatio(h, 0.6)",
                  "SetMouseJointFrequency(h, 4)",
                  // Ground anchors (-1, 6) and (1, 6); lengths 6 and sqrt(8).
                  "CreatePulleyJoint(h, h, h, -1, 6, 1, 6, 0, 0, 0, 0, 1, 6.0827627, 2.828427, false) -> h",
                  "CreateRopeJoint(h, h, h, 0, 0, 0, 0, 2, false) -> h",
                  "CreateWeldJoint(h, h, h, 1, 1, -2, -3, false) -> h",
                  "CreateWheelJoint(h, h, h, 3, 4, 0, 0, 0, 1, false) -> h",
                  "SetWheelJointSpringFrequency(h, 4)",
                  "SetWheelJointSpringDampingRatio(h, 0.6)",
                  "EnableWheelJointMotor(h, true)",
                  "SetWheelJointMaxMotorTorque(h, 500)",
                  "SetWheelJointMotorSpeed(h, 1.5)",
              }));
    for (const auto& j : std::vector<std::shared_ptr<HYJoint>>{revolute, distance, friction, mouse, pulley,
                                                               rope, weld, wheelJoint})
        EXPECT_NE(j->ThingPtr, nullptr);
    EXPECT_FLOAT_EQ(HYAPIJoint::GetDistanceJointLength(distance->ThingPtr), 5.0f);
    // Limits are degrees on the component and radians in the library: -30 becomes -0.5235988 and
    // 210 becomes 3.6651914.
    EXPECT_FLOAT_EQ(HYAPIJoint::GetRevoluteJointLowerLimit(revolute->ThingPtr), -0.5235988f);
    EXPECT_FLOAT_EQ(HYAPIJoint::GetRevoluteJointUpperLimit(revolute->ThingPtr), 3.6651914f);
}

// The axis is given in the joint object's own frame and is turned by that object's rotation before
// it is sent. Translation then holds the turned axis and no longer the configured one.
TEST_F(Joints, APrismaticAxisTurnsWithItsObjectAndIsStoredBack) {
    auto ground = Solid({0, 0, 0}, HYBodyTypes::Static);
    auto slider = Solid({1, 0, 0});
    // The joint at (1, 1) gives the anchor (1, 1) on ground and (1 - 1, 1 - 0) = (0, 1) on the
    // slider.
    auto prismatic = Joint<HYJointPrismatic>({1, 1, 0}, ground, slider, 90);
    prismatic->HasLimits = true;
    prismatic->HasMotor = true;
    Start();
    const Lines calls = JointCalls();
    // One creation, three motor calls and two limit calls. The limits come last, which is why they
    // are looked up at 4 and 5.
    ASSERT_EQ(calls.size(), 6u);
    // The axis (2, 2) turned a quarter: (-2, 2) to single precision.
    EXPECT_EQ(calls[0].rfind("CreatePrismaticJoint(h, h, h, 1, 1, 0, 1, -2, 1.9999999, false)", 0), 0u);
    EXPECT_EQ(calls[4], "EnablePrismaticJointLimits(h, true)");
    // These limits are distances along the axis, so unlike a revolute joint's they are sent
    // without conversion.
    EXPECT_EQ(calls[5], "SetPrismaticJointLimits(h, -1, 1)");
    EXPECT_NEAR(prismatic->Translation.x, -2.0f, 1e-6f);
    EXPECT_NEAR(prismatic->Translation.y, 2.0f, 1e-6f);
    // The slide's ends about P along the axis before it turned, and body A's start.
    EXPECT_NEAR(prismatic->Back.x, 1 - std::sqrt(0.5f), 1e-6f);
    // The unturned axis (2, 2) has the unit direction (0.7071, 0.7071). Going 1 along it from (1,
    // 1) ends at 1.7071, and going 1 back ends at 0.2929.
    EXPECT_NEAR(prismatic->Forward.y, 1 + std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(prismatic->BodyAStartPos, Engine::Vector3(0, 0, 0));
}

// A gear needs the native handles of its two joints, so all gears wait until the other kinds are
// done, wherever they stand in the scene.
TEST_F(Joints, GearsComeLastAndTakeOnlyRevoluteOrPrismaticJointsThatWereMade) {
    auto ground = Solid({0, 0, 0}, HYBodyTypes::Static);
    auto left = Solid({-1, 0, 0});
    auto right = Solid({1, 0, 0});
    // Found first, created last.
    auto gear = Joint<HYJointGear>({0, 0, 0}, left, right);
    gear->Ratio = 2;
    auto weldGear = Joint<HYJointGear>({0, 0, 0}, left, right);
    auto revolute = Joint<HYJointRevolute>({-1, 0, 0}, ground, left);
    auto prismatic = Joint<HYJointPrismatic>({1, 0, 0}, ground, right);
    auto weld = Joint<HYJointWeld>({0, 0, 0}, ground, left);
    gear->JointA = revolute;
    gear->JointB = prismatic;
    // The weld is created without trouble, but its kind cannot drive a gear, so this gear is
    // refused for its type alone.
    weldGear->JointA = weld;
    weldGear->JointB = revolute;
    Start();
    const Lines calls = JointCalls();
    // Three ordinary joints and one gear; the refused gear makes no call.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].rfind("CreateRevoluteJoint", 0), 0u);
    EXPECT_EQ(calls[1].rfind("CreatePrismaticJoint", 0), 0u);
    EXPECT_EQ(calls[2].rfind("CreateWeldJoint", 0), 0u);
    // The flag after each joint handle tells whether that joint is revolute: true for JointA,
    // false for the prismatic JointB. The 2 is the ratio.
    EXPECT_EQ(calls[3], "CreateGearJoint(h, h, h, h, true, h, false, 2, false) -> h");
    EXPECT_NE(gear->ThingPtr, nullptr);
    EXPECT_EQ(weldGear->ThingPtr, nullptr);
    EXPECT_EQ(Count(kGearError), 1);
}

// Covers three separate reasons for a refusal, each with its own message: a missing body, a body
// without a native counterpart, and a gear whose joint was not made.
TEST_F(Joints, WithoutTwoCreatedBodiesOrTwoMadeJointsNothingIsMade) {
    auto ground = Solid({0, 0, 0}, HYBodyTypes::Static);
    auto later = Solid({1, 0, 0});
    // The body component exists and can be assigned to a joint, but Start creates no native body
    // for it.
    later->SpawnOnPlay = false;
    auto missing = Joint<HYJointWeld>({0, 0, 0}, ground, nullptr);
    auto bare = Joint<HYJointRevolute>({0, 0, 0}, ground, later); // no native body yet
    auto other = Solid({2, 0, 0});
    auto revolute = Joint<HYJointRevolute>({0, 0, 0}, ground, other);
    auto gear = Joint<HYJointGear>({0, 0, 0}, ground, other);
    // The type is acceptable, since bare is a revolute joint, but it has no native handle by the
    // time the gear's turn comes.
    gear->JointA = bare;
    gear->JointB = revolute;
    Start();
    const Lines calls = JointCalls();
    ASSERT_EQ(calls.size(), 1u); // only the revolute joint over two created bodies
    EXPECT_EQ(calls[0].rfind("CreateRevoluteJoint", 0), 0u);
    EXPECT_EQ(Count("This Joint must be assigned 2 Bodies to connect in order to be created"), 1);
    EXPECT_TRUE(HasLog("a connected body has not been created in the physics world"));
    EXPECT_TRUE(HasLog("one of its two joints was not created"));
    for (const auto& j : std::vector<std::shared_ptr<HYJoint>>{missing, bare, gear})
        EXPECT_EQ(j->ThingPtr, nullptr);

    // Deleting joints that were never made, or that have no manager, calls nothing.
    bare->Delete();
    auto loose = Joint<HYJointWeld>({0, 0, 0}, ground, other);
    loose->ThingPtr = revolute->ThingPtr; // a handle, but no manager made it
    loose->Delete();
    // The earlier read emptied the recording, so this covers just the two Delete calls.
    EXPECT_TRUE(JointCalls().empty());
}

// The native joint goes at once, while the component lives until the frame ends. In between, code
// can still hold a component whose native joint is already gone.
TEST_F(Joints, DeletingAJointDeletesItsNativeJointAndTheComponentAfterTheFrame) {
    auto ground = Solid({0, 0, 0}, HYBodyTypes::Static);
    auto box = Solid({1, 0, 0});
    auto weld = Joint<HYJointWeld>({0, 0, 0}, ground, box);
    Start();
    // Throws away the creation calls, so that the deletion is the only joint call left to compare.
    Take();
    weld->Delete();
    EXPECT_EQ(JointCalls(), (Lines{"DeleteJoint(h, h) -> 1"}));
    EXPECT_FALSE(weld->IsDestroyed());
    Step();
    EXPECT_TRUE(weld->IsDestroyed());
}

// The target is sent to the library only when it is far enough away, so a resting target causes no
// calls.
TEST_F(Joints, AMouseJointFollowsItsTargetBeyondTheAccuracy) {
    auto ground = Solid({0, 0, 0}, HYBodyTypes::Static);
    auto box = Solid({2, 0, 0});
    auto mouse = Joint<HYJointMouse>({0, 0, 0}, ground, box);
    auto target = Engine::GameObject::Create("target").Lock();
    // The distance from the origin is sqrt(0.05 * 0.05 * 2), about 0.07, which is under 0.1.
    target->Transform()->SetPosition({0.05f, 0.05f, 0});
    target->AddComponent<MouseJointTarget>().Lock()->mousejoint = mouse;
    Start();
    Take();
    // Several frames, so that the target component has started and compared its position before
    // silence is taken as the result.
    StepFrames(3);
    EXPECT_TRUE(JointCalls().empty()); // within 0.1 of the joint's object
    target->Transform()->SetPosition({0.5f, 1, 0});
    StepFrames(2);
    const Lines calls = JointCalls();
    ASSERT_FALSE(calls.empty());
    // Only the first call is compared; how many follow depends on the steps that fall within the
    // two frames.
    EXPECT_EQ(calls[0], "SetMouseJointTarget(h, 0.5, 1)");
}

// Checks the limits by their effect on motion, which also shows that the units reach the solver
// correctly: degrees for the pin and distance for the slide.
TEST_F(Joints, LimitsHoldWhileTheWorldSteps) {
    // A bar hanging from a pin at the origin swings down under gravity, but only to -30 degrees.
    auto ground = Body({0, 0, 0}, HYBodyTypes::Static);
    // The bar is 2 long and centred at x = 1, so its left end lies on the pin and its weight pulls
    // it clockwise, towards the lower limit.
    auto bar = Body({1, 0, 0}, HYBodyTypes::Dynamic);
    auto box = bar->GameObject()->AddComponent<HYFixtureBox>().Lock();
    *box->pointsList = HYShapeTools::MakeBoxPoints({2, 0.2f});
    auto pin = Joint<HYJointRevolute>({0, 0, 0}, ground, bar);
    pin->HasLimits = true;
    pin->LowerLimit = -30;
    pin->UpperLimit = 30;
    // A slider along x kept within 0.5 of its start.
    auto rail = Body({0, 5, 0}, HYBodyTypes::Static);
    auto slider = Solid({0, 5, 0});
    auto prismatic = Joint<HYJointPrismatic>({0, 5, 0}, rail, slider);
    // Replaces the default diagonal axis; with it, the slider would not stay at y = 5.
    prismatic->Translation = {1, 0};
    prismatic->HasLimits = true;
    prismatic->LowerLimit = -0.5f;
    prismatic->UpperLimit = 0.5f;
    // The motor pushes steadily in the positive direction, so the slider has to end at the upper
    // limit and not merely somewhere within the range.
    prismatic->HasMotor = true;
    prismatic->MotorSpeed = 3;
    Start();
    // Long enough for the bar to fall and settle and for the slider to reach its stop, so the
    // checks see resting positions.
    StepFrames(180);
    EXPECT_NEAR(bar->GetDiff(), -30.0f, 2.0f);
    EXPECT_NEAR(slider->Transform()->Position().x, 0.5f, 0.05f);
    // Gravity acts across the axis, and the joint has to hold the slider against it.
    EXPECT_NEAR(slider->Transform()->Position().y, 5.0f, 0.05f);
}
