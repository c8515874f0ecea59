/*
 * Builds native joints in two stages: the shared Initialise checks both bodies and records the
 * manager, then each kind's Initialise2 reads positions and handles through P, A, B, HA and HB and
 * stores the result in ThingPtr. Those handle helpers do no checking of their own, so Initialise2
 * relies on Initialise having passed. Motor, limit and spring settings follow creation because
 * they need the new handle. ThingPtr also tells whether a native joint exists, which Delete and
 * the gear joint test.
 */
#include "physics/components/HYJoint.h"

#include <cmath>
#include <typeinfo>

#include "physics/api/HYAPIJoint.h"
#include "physics/components/HYBody.h"
#include "physics/components/HYManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Transform.h"

namespace Orbina::Physics {

namespace {

// Pi / 180, so 90 degrees becomes about 1.5708 radians.
constexpr float kDegreesToRadians = 0.017453292f;

// Gives null both for an object that is not alive and for one without an HYBody, so Initialise
// needs a single test per body.
std::shared_ptr<HYBody> BodyOf(const std::shared_ptr<Engine::GameObject>& object) {
    return Engine::IsObjectAlive(object.get()) ? object->GetComponent<HYBody>().Lock() : nullptr;
}

Engine::Vector3 PositionOf(const std::shared_ptr<Engine::GameObject>& object) {
    return object->Transform()->Position();
}

// Measures along all three axes, z included: a difference of (3, 4, 0) gives 5.
float Distance(const Engine::Vector3& a, const Engine::Vector3& b) {
    return (a - b).Magnitude();
}

} // namespace

void HYJoint::Initialise(HYManager& manager) {
    auto a = BodyOf(BodyA);
    auto b = BodyOf(BodyB);
    if (!a || !b) {
        Engine::Debug::LogError("This Joint must be assigned 2 Bodies to connect in order to be created");
        return;
    }
    // A body component can exist without a native body, for example when the manager skipped it
    // because SpawnOnPlay is off.
    if (a->ThingPtr == nullptr || b->ThingPtr == nullptr) {
        Engine::Debug::LogError(
            "Joint on " + Name() +
            ": a connected body has not been created in the physics world; no joint was made");
        return;
    }
    // Set only once both checks have passed; Delete later reaches the world through this
    // reference.
    lpman = Engine::Ref<HYManager>(&manager);
    Initialise2(manager.worldPtr);
}

// Destroys the component in every case, but makes the native call only with a joint and a live
// manager. ThingPtr is cleared after that call so that a second Delete cannot pass the same handle
// again.
void HYJoint::Delete() {
    auto manager = lpman.Lock();
    if (ThingPtr != nullptr && manager) {
        HYAPIJoint::DeleteJoint(manager->worldPtr, ThingPtr);
        ThingPtr = nullptr;
    }
    Engine::Object::Destroy(Engine::Ref<Engine::Object>(shared_from_this()));
}

Engine::Vector3 HYJoint::P() const {
    return Transform()->Position();
}
Engine::Vector3 HYJoint::A() const {
    return PositionOf(BodyA);
}
Engine::Vector3 HYJoint::B() const {
    return PositionOf(BodyB);
}
// Dereferences the body unchecked, so it may be used only while BodyA is alive and carries an
// HYBody.
NativeHandle HYJoint::HA() const {
    return BodyOf(BodyA)->ThingPtr;
}
NativeHandle HYJoint::HB() const {
    return BodyOf(BodyB)->ThingPtr;
}

// The joint's length is not a field: it is the distance between the two bodies' objects at the
// moment of creation, so the scene layout sets it.
void HYJointDistance::Initialise2(NativeHandle world) {
    ThingPtr = HYAPIJoint::CreateDistanceJoint(world, HA(), HB(), BodyAAnchorOffset.x, BodyAAnchorOffset.y,
                                               BodyBAnchorOffset.x, BodyBAnchorOffset.y, Distance(A(), B()),
                                               CollideConnected);
    HYAPIJoint::SetDistanceJointDampingRatio(ThingPtr, Dampingratio);
    HYAPIJoint::SetDistanceJointFrequency(ThingPtr, FrequencyInHertz);
}

// The four zeros stand where other kinds pass anchor offsets, which puts both anchors at the
// bodies' origins.
void HYJointFriction::Initialise2(NativeHandle world) {
    ThingPtr = HYAPIJoint::CreateFrictionJoint(world, HA(), HB(), 0.0f, 0.0f, 0.0f, 0.0f, CollideConnected);
    HYAPIJoint::SetFrictionJointMaxForce(ThingPtr, MaximumForce);
    HYAPIJoint::SetFrictionJointMaxTorque(ThingPtr, MaximumTorque);
}

void HYJointGear::Initialise2(NativeHandle world) {
    const auto& a = JointA;
    const auto& b = JointB;
    // Liveness is tested first because typeid reads the dynamic type from the object itself. The
    // comparison is exact, so a class derived from either kind is refused.
    auto geared = [](const std::shared_ptr<HYJoint>& j) {
        return Engine::IsObjectAlive(j.get()) &&
               (typeid(*j) == typeid(HYJointRevolute) || typeid(*j) == typeid(HYJointPrismatic));
    };
    if (!geared(a) || !geared(b)) {
        Engine::Debug::LogError(
            "This Gear Joint must be assigned 2 Other Joints in order to be created, also both "
            "joints need to be a type of either HYJointRevolute or HYJointPrismatic");
        return;
    }
    // A joint component of the right kind may still have no native joint, because its own
    // Initialise failed or has not run yet.
    if (a->ThingPtr == nullptr || b->ThingPtr == nullptr) {
        Engine::Debug::LogError("Gear joint on " + Name() +
                                ": one of its two joints was not created; no joint was made");
        return;
    }
    // Each flag tells the native call what the handle before it is: true for revolute, and false
    // can only mean prismatic, since other kinds were refused above.
    ThingPtr = HYAPIJoint::CreateGearJoint(world, HA(), HB(), a->ThingPtr,
                                           typeid(*a) == typeid(HYJointRevolute), b->ThingPtr,
                                           typeid(*b) == typeid(HYJointRevolute), Ratio, CollideConnected);
}

void HYJointMouse::Initialise2(NativeHandle world) {
    const Engine::Vector3 b = B();
    ThingPtr = HYAPIJoint::CreateMouseJoint(world, HA(), HB(), b.x, b.y, true);
    HYAPIJoint::SetMouseJointMaxForce(ThingPtr, MaximumForce);
    HYAPIJoint::SetMouseJointDampingRatio(ThingPtr, DampingRatio);
    HYAPIJoint::SetMouseJointFrequency(ThingPtr, Frequency);
}

void HYJointMouse::SetTarget(const Engine::Vector3& target) {
    // The comparison is with the joint object's position, not with the last target sent. With
    // Accuracy 0.1 and the object at the origin, (0.05, 0, 0) is dropped and (0.2, 0, 0) is sent.
    if (Distance(P(), target) > Accuracy)
        HYAPIJoint::SetMouseJointTarget(ThingPtr, target.x, target.y);
}

// With limits the axis is normalised, so the limits count as lengths; without them its own length
// sets the reach. For P at the origin and Translation (2, 2), limits of -1 and 1 give ends near
// (-0.71, -0.71) and (0.71, 0.71), while no limits give (-2, -2) and (2, 2). Initialise2 passes
// none of these results to the native joint.
void HYJointPrismatic::getbackfor() {
    BodyAStartPos = A();
    const Engine::Vector3 p = P();
    if (HasLimits) {
        const Engine::Vector2 n = Translation.Normalized();
        Back = {p.x + n.x * LowerLimit, p.y + n.y * LowerLimit, p.z};
        Forward = {p.x + n.x * UpperLimit, p.y + n.y * UpperLimit, p.z};
    } else {
        Back = {p.x - Translation.x, p.y - Translation.y, p.z};
        Forward = {p.x + Translation.x, p.y + Translation.y, p.z};
    }
}

// Turns the axis counter-clockwise about z: (2, 2) at 90 degrees becomes (-2, 2). Both components
// are computed from the old value before the assignment, and a second call turns the result
// further.
void HYJointPrismatic::RotateTranslation() {
    const float theta = Transform()->EulerAngles().z * kDegreesToRadians;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    Translation = {c * Translation.x - s * Translation.y, c * Translation.y + s * Translation.x};
}

void HYJointPrismatic::Initialise2(NativeHandle world) {
    getbackfor();
    RotateTranslation();
    const Engine::Vector3 p = P(), a = A(), b = B();
    ThingPtr = HYAPIJoint::CreatePrismaticJoint(world, HA(), HB(), p.x - a.x, p.y - a.y, p.x - b.x, p.y - b.y,
                                                Translation.x, Translation.y, CollideConnected);
    if (HasMotor) {
        HYAPIJoint::EnablePrismaticJointMotor(ThingPtr, true);
        HYAPIJoint::SetPrismaticJointMaxMotorForce(ThingPtr, MaxMotorForce);
        HYAPIJoint::SetPrismaticJointMotorSpeed(ThingPtr, MotorSpeed);
    }
    // These limits are distances along the axis and go in unconverted, unlike the angles of the
    // revolute joint.
    if (HasLimits) {
        HYAPIJoint::EnablePrismaticJointLimits(ThingPtr, true);
        HYAPIJoint::SetPrismaticJointLimits(ThingPtr, LowerLimit, UpperLimit);
    }
}

// The ground points hang from the joint object, not from the bodies, and the two rope lengths are
// measured from them at creation. With P at (0, 5), the default offsets give (-1, 5) and (1, 5); a
// body A at (-1, 2) then has length 3, all at equal z.
void HYJointPulley::Initialise2(NativeHandle world) {
    const Engine::Vector3 p = P();
    const Engine::Vector3 groundA{p.x + BodyAGroundOffset.x, p.y + BodyAGroundOffset.y, p.z};
    const Engine::Vector3 groundB{p.x + BodyBGroundOffset.x, p.y + BodyBGroundOffset.y, p.z};
    ThingPtr = HYAPIJoint::CreatePulleyJoint(world, HA(), HB(), groundA.x, groundA.y, groundB.x, groundB.y,
                                             BodyAAnchorOffset.x, BodyAAnchorOffset.y, BodyBAnchorOffset.x,
                                             BodyBAnchorOffset.y, ratio, Distance(groundA, A()),
                                             Distance(groundB, B()), CollideConnected);
}

// Expresses one world point, P, relative to each body. With P at (1, 0), A at (0, 0) and B at (3,
// 0), the anchors are (1, 0) and (-2, 0).
void HYJointRevolute::Initialise2(NativeHandle world) {
    const Engine::Vector3 p = P(), a = A(), b = B();
    ThingPtr = HYAPIJoint::CreateRevoluteJoint(world, HA(), HB(), p.x - a.x, p.y - a.y, p.x - b.x, p.y - b.y,
                                               CollideConnected);
    if (HasMotor) {
        HYAPIJoint::EnableRevoluteJointMotor(ThingPtr, true);
        HYAPIJoint::SetRevoluteJointMaxMotorTorque(ThingPtr, MaxMotorTorque);
        HYAPIJoint::SetRevoluteJointMotorSpeed(ThingPtr, MotorSpeed);
    }
    if (HasLimits) {
        HYAPIJoint::EnableRevoluteJointLimits(ThingPtr, true);
        // The native call takes radians: the default -30 and 210 degrees become about -0.524 and
        // 3.665.
        HYAPIJoint::SetRevoluteJointLimits(ThingPtr, LowerLimit * kDegreesToRadians,
                                           UpperLimit * kDegreesToRadians);
    }
}

// The length comes from the field, so unlike the distance joint it does not depend on where the
// bodies stand.
void HYJointRope::Initialise2(NativeHandle world) {
    ThingPtr = HYAPIJoint::CreateRopeJoint(world, HA(), HB(), BodyAAnchorOffset.x, BodyAAnchorOffset.y,
                                           BodyBAnchorOffset.x, BodyBAnchorOffset.y, MaximumLenght,
                                           CollideConnected);
}

void HYJointWeld::Initialise2(NativeHandle world) {
    const Engine::Vector3 p = P(), a = A(), b = B();
    ThingPtr = HYAPIJoint::CreateWeldJoint(world, HA(), HB(), p.x - a.x, p.y - a.y, p.x - b.x, p.y - b.y,
                                           CollideConnected);
}

// Axis is passed as it is, without the turn by the object's rotation that the prismatic joint
// applies. The spring settings are applied to every wheel joint, the motor settings only when
// HasMotor is set.
void HYJointWheel::Initialise2(NativeHandle world) {
    const Engine::Vector3 p = P(), a = A(), b = B();
    ThingPtr = HYAPIJoint::CreateWheelJoint(world, HA(), HB(), p.x - a.x, p.y - a.y, p.x - b.x, p.y - b.y,
                                            Axis.x, Axis.y, CollideConnected);
    HYAPIJoint::SetWheelJointSpringFrequency(ThingPtr, SpringFrequency);
    HYAPIJoint::SetWheelJointSpringDampingRatio(ThingPtr, SpringDampingRatio);
    if (HasMotor) {
        HYAPIJoint::EnableWheelJointMotor(ThingPtr, true);
        HYAPIJoint::SetWheelJointMaxMotorTorque(ThingPtr, MaxMotorTorque);
        HYAPIJoint::SetWheelJointMotorSpeed(ThingPtr, MotorSpeed);
    }
}

// The joint can be deleted while this component lives on, hence the check at each step.
void MouseJointTarget::FixedUpdate() {
    if (Engine::IsObjectAlive(mousejoint.get()))
        mousejoint->SetTarget(Transform()->Position());
}

} // namespace Orbina::Physics
