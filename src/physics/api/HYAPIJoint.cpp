/*
 * Forwards joint calls to the native library: a Create method returns a handle, the methods for
 * that kind of joint read or tune it, and DeleteJoint ends its use. No state is kept here, so the
 * caller must remember which kind of joint a handle stands for; one NativeHandle type serves them
 * all, and these methods do not compare it with the kind in their name. Limits, motors and springs
 * are not Create arguments and take separate calls afterwards. Floats and handles pass through
 * unchanged, and bools go through HYNativeValues in both directions.
 */
#include "physics/api/HYAPIJoint.h"

#include "liquidfundll.h"
#include "physics/api/HYNativeLibrary.h"
#include "physics/api/HYNativeValues.h"

namespace Orbina::Physics {

namespace {

// Each entry names a function of the native library, and the method bodies below call it under
// that name with an underscore added. A new joint operation therefore needs an entry here as well
// as its method.
ORBINA_NATIVE_FUNCTION(CreateRevoluteJoint);
ORBINA_NATIVE_FUNCTION(CreateDistanceJoint);
ORBINA_NATIVE_FUNCTION(CreatePrismaticJoint);
ORBINA_NATIVE_FUNCTION(CreatePulleyJoint);
ORBINA_NATIVE_FUNCTION(CreateGearJoint);
ORBINA_NATIVE_FUNCTION(CreateWheelJoint);
ORBINA_NATIVE_FUNCTION(CreateWeldJoint);
ORBINA_NATIVE_FUNCTION(CreateFrictionJoint);
ORBINA_NATIVE_FUNCTION(CreateRopeJoint);
ORBINA_NATIVE_FUNCTION(CreateMouseJoint);
ORBINA_NATIVE_FUNCTION(DeleteJoint);
ORBINA_NATIVE_FUNCTION(GetJointCollideConnected);
ORBINA_NATIVE_FUNCTION(ShiftJointOrigin);
ORBINA_NATIVE_FUNCTION(SetRevoluteJointLimits);
ORBINA_NATIVE_FUNCTION(SetRevoluteJointMotorSpeed);
ORBINA_NATIVE_FUNCTION(SetRevoluteJointMaxMotorTorque);
ORBINA_NATIVE_FUNCTION(EnableRevoluteJointMotor);
ORBINA_NATIVE_FUNCTION(EnableRevoluteJointLimits);
ORBINA_NATIVE_FUNCTION(GetRevoluteJointUpperLimit);
ORBINA_NATIVE_FUNCTION(GetRevoluteJointLowerLimit);
ORBINA_NATIVE_FUNCTION(IsRevoluteJointMotorEnabled);
ORBINA_NATIVE_FUNCTION(GetRevoluteJointMotorSpeed);
ORBINA_NATIVE_FUNCTION(GetRevoluteJointMotorTorque);
ORBINA_NATIVE_FUNCTION(GetRevoluteJointMaxMotorTorque);
ORBINA_NATIVE_FUNCTION(SetDistanceJointFrequency);
ORBINA_NATIVE_FUNCTION(SetDistanceJointDampingRatio);
ORBINA_NATIVE_FUNCTION(GetDistanceJointFrequency);
ORBINA_NATIVE_FUNCTION(GetDistanceJointDampingRatio);
ORBINA_NATIVE_FUNCTION(SetDistanceJointLength);
ORBINA_NATIVE_FUNCTION(GetDistanceJointLength);
ORBINA_NATIVE_FUNCTION(SetPrismaticJointLimits);
ORBINA_NATIVE_FUNCTION(SetPrismaticJointMotorSpeed);
ORBINA_NATIVE_FUNCTION(SetPrismaticJointMaxMotorForce);
ORBINA_NATIVE_FUNCTION(EnablePrismaticJointMotor);
ORBINA_NATIVE_FUNCTION(EnablePrismaticJointLimits);
ORBINA_NATIVE_FUNCTION(GetPrismaticJointUpperLimit);
ORBINA_NATIVE_FUNCTION(GetPrismaticJointLowerLimit);
ORBINA_NATIVE_FUNCTION(IsPrismaticJointMotorEnabled);
ORBINA_NATIVE_FUNCTION(GetPrismaticJointMotorSpeed);
ORBINA_NATIVE_FUNCTION(GetPrismaticJointMotorForce);
ORBINA_NATIVE_FUNCTION(GetPrismaticJointMaxMotorForce);
ORBINA_NATIVE_FUNCTION(GetPrismaticJointSpeed);
ORBINA_NATIVE_FUNCTION(GetPulleyJointLengthA);
ORBINA_NATIVE_FUNCTION(GetPulleyJointLengthB);
ORBINA_NATIVE_FUNCTION(SetGearJointRatio);
ORBINA_NATIVE_FUNCTION(GetGearJointRatio);
ORBINA_NATIVE_FUNCTION(SetWheelJointMotorSpeed);
ORBINA_NATIVE_FUNCTION(SetWheelJointMaxMotorTorque);
ORBINA_NATIVE_FUNCTION(EnableWheelJointMotor);
ORBINA_NATIVE_FUNCTION(SetWheelJointSpringDampingRatio);
ORBINA_NATIVE_FUNCTION(SetWheelJointSpringFrequency);
ORBINA_NATIVE_FUNCTION(IsWheelJointMotorEnabled);
ORBINA_NATIVE_FUNCTION(GetWheelJointMotorSpeed);
ORBINA_NATIVE_FUNCTION(GetWheelJointMotorTorque);
ORBINA_NATIVE_FUNCTION(GetWheelJointMaxMotorTorque);
ORBINA_NATIVE_FUNCTION(GetWheelJointSpringDampingRatio);
ORBINA_NATIVE_FUNCTION(GetWheelJointSpringFrequency);
ORBINA_NATIVE_FUNCTION(SetWeldJointDampingRatio);
ORBINA_NATIVE_FUNCTION(GetWeldJointDampingRatio);
ORBINA_NATIVE_FUNCTION(SetWeldJointFrequency);
ORBINA_NATIVE_FUNCTION(GetWeldJointFrequency);
ORBINA_NATIVE_FUNCTION(SetFrictionJointMaxTorque);
ORBINA_NATIVE_FUNCTION(SetFrictionJointMaxForce);
ORBINA_NATIVE_FUNCTION(GetFrictionJointMaxTorque);
ORBINA_NATIVE_FUNCTION(GetFrictionJointMaxForce);
ORBINA_NATIVE_FUNCTION(GetRopeJointMaxLength);
ORBINA_NATIVE_FUNCTION(SetRopeJointMaxLength);
ORBINA_NATIVE_FUNCTION(SetMouseJointDampingRatio);
ORBINA_NATIVE_FUNCTION(SetMouseJointFrequency);
ORBINA_NATIVE_FUNCTION(SetMouseJointMaxForce);
ORBINA_NATIVE_FUNCTION(SetMouseJointTarget);
ORBINA_NATIVE_FUNCTION(GetMouseJointDampingRatio);
ORBINA_NATIVE_FUNCTION(GetMouseJointFrequency);
ORBINA_NATIVE_FUNCTION(GetMouseJointMaxForce);

} // namespace

// The anchors travel as x and y for body A, then x and y for body B. They are neighbouring floats,
// so a swapped pair still compiles and shows up only as a joint in the wrong place. The same order
// holds for the other joints that take two anchors.
NativeHandle HYAPIJoint::CreateRevoluteJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                             float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                             bool collideConnected) {
    return CreateRevoluteJoint_(world, bodyA, bodyB, anchorAX, anchorAY, anchorBX, anchorBY,
                                HYNativeValues::ToNative(collideConnected));
}

// The length comes from the caller and is not worked out from the anchors here. If the anchor
// points lie at (0, 0) and (3, 4) in the world, a joint meant to keep their present spacing needs
// a length of 5.
NativeHandle HYAPIJoint::CreateDistanceJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                             float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                             float length, bool collideConnected) {
    return CreateDistanceJoint_(world, bodyA, bodyB, anchorAX, anchorAY, anchorBX, anchorBY, length,
                                HYNativeValues::ToNative(collideConnected));
}

// The joint lets the bodies slide along the axis relative to each other while holding their
// relative angle. The axis is sent as given and is not normalised on this side, so (3, 4) crosses
// as 3 and 4 and not as 0.6 and 0.8.
NativeHandle HYAPIJoint::CreatePrismaticJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                              float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                              float axisX, float axisY, bool collideConnected) {
    return CreatePrismaticJoint_(world, bodyA, bodyB, anchorAX, anchorAY, anchorBX, anchorBY, axisX, axisY,
                                 HYNativeValues::ToNative(collideConnected));
}

// The ground anchors come before the body anchors, unlike in the other Create methods, where the
// body anchors follow the bodies directly. LiquidFun keeps lengthA + ratio * lengthB constant, so
// the ratio must not be zero. With lengths 4 and 3 and a ratio of 2 the sum is 10; if side A grows
// to 6, side B shrinks to 2.
NativeHandle HYAPIJoint::CreatePulleyJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                           float groundAnchorAX, float groundAanchorAY, float groundAnchorBX,
                                           float groundAanchorBY, float anchorAX, float anchorAY,
                                           float anchorBX, float anchorBY, float ratio, float lengthA,
                                           float lengthB, bool collideConnect) {
    return CreatePulleyJoint_(world, bodyA, bodyB, groundAnchorAX, groundAanchorAY, groundAnchorBX,
                              groundAanchorBY, anchorAX, anchorAY, anchorBX, anchorBY, ratio, lengthA,
                              lengthB, HYNativeValues::ToNative(collideConnect));
}

// Both joints must exist before this call, and each handle is followed by a flag for its kind: a
// revolute jointA with a prismatic jointB sends 1 and 0. LiquidFun gears accept only these two
// kinds. The gear refers to both joints, so delete the gear before deleting either of them.
NativeHandle HYAPIJoint::CreateGearJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                         NativeHandle jointA, bool isJointARevolute, NativeHandle jointB,
                                         bool isJointBRevolute, float ratio, bool collideConnected) {
    return CreateGearJoint_(world, bodyA, bodyB, jointA, HYNativeValues::ToNative(isJointARevolute), jointB,
                            HYNativeValues::ToNative(isJointBRevolute), ratio,
                            HYNativeValues::ToNative(collideConnected));
}

// axisA and axisB sit where CreatePrismaticJoint has axisX and axisY: they are two floats of one
// axis, not one axis for each body. Spring and motor values are set after creation.
NativeHandle HYAPIJoint::CreateWheelJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                          float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                          float axisA, float axisB, bool collideConnect) {
    return CreateWheelJoint_(world, bodyA, bodyB, anchorAX, anchorAY, anchorBX, anchorBY, axisA, axisB,
                             HYNativeValues::ToNative(collideConnect));
}

// Takes no softness values; SetWeldJointFrequency and SetWeldJointDampingRatio supply them once
// the handle exists.
NativeHandle HYAPIJoint::CreateWeldJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                         float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                         bool collideConnected) {
    return CreateWeldJoint_(world, bodyA, bodyB, anchorAX, anchorAY, anchorBX, anchorBY,
                            HYNativeValues::ToNative(collideConnected));
}

// The force and torque caps are not arguments here. Set them with SetFrictionJointMaxForce and
// SetFrictionJointMaxTorque, since they determine how strongly the joint can resist sliding and
// turning.
NativeHandle HYAPIJoint::CreateFrictionJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                             float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                             bool collideConnected) {
    return CreateFrictionJoint_(world, bodyA, bodyB, anchorAX, anchorAY, anchorBX, anchorBY,
                                HYNativeValues::ToNative(collideConnected));
}

// A rope joint limits only the greatest distance between the anchors. With maxLength 5, anchors 3
// apart move freely, and the joint starts to hold when they reach 5.
NativeHandle HYAPIJoint::CreateRopeJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                         float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                         float maxLength, bool collideConnect) {
    return CreateRopeJoint_(world, bodyA, bodyB, anchorAX, anchorAY, anchorBX, anchorBY, maxLength,
                            HYNativeValues::ToNative(collideConnect));
}

// In LiquidFun body B is the one being dragged, and the target given at creation also fixes the
// point at which it is grabbed. Pass a point on body B here, then move it with
// SetMouseJointTarget. The pulling force is capped separately through SetMouseJointMaxForce.
NativeHandle HYAPIJoint::CreateMouseJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                          float targetX, float targetY, bool collideConnected) {
    return CreateMouseJoint_(world, bodyA, bodyB, targetX, targetY,
                             HYNativeValues::ToNative(collideConnected));
}

// The native function's float result is handed back unchanged. The joint's handle must not be used
// in other calls afterwards.
float HYAPIJoint::DeleteJoint(NativeHandle world, NativeHandle joint) {
    return DeleteJoint_(world, joint);
}

bool HYAPIJoint::GetJointCollideConnected(NativeHandle joint) {
    return HYNativeValues::FromNative(GetJointCollideConnected_(joint));
}

// For use when the world's origin moves: LiquidFun subtracts the new origin from points a joint
// stores in world coordinates, such as pulley ground anchors. With a new origin of (100, 0), a
// ground anchor at (105, 2) becomes (5, 2).
void HYAPIJoint::ShiftJointOrigin(NativeHandle joint, float x, float y) {
    ShiftJointOrigin_(joint, x, y);
}

// Limits are angles in radians, with the lower one not above the upper one. LiquidFun stores them
// even while limits are off, so they take effect only together with EnableRevoluteJointLimits.
void HYAPIJoint::SetRevoluteJointLimits(NativeHandle joint, float lowerLimit, float upperLimit) {
    SetRevoluteJointLimits_(joint, lowerLimit, upperLimit);
}

// This is the target speed in radians per second. The motor reaches it only when it is enabled and
// its maximum torque is large enough for the load.
void HYAPIJoint::SetRevoluteJointMotorSpeed(NativeHandle joint, float speed) {
    SetRevoluteJointMotorSpeed_(joint, speed);
}

void HYAPIJoint::SetRevoluteJointMaxMotorTorque(NativeHandle joint, float torque) {
    SetRevoluteJointMaxMotorTorque_(joint, torque);
}

// Switching the motor on is one of three settings it needs, next to a speed and a maximum torque.
// An enabled motor with a maximum torque of 0 cannot turn anything, while one with speed 0 and a
// positive torque acts as a brake.
void HYAPIJoint::EnableRevoluteJointMotor(NativeHandle joint, bool isEnabled) {
    EnableRevoluteJointMotor_(joint, HYNativeValues::ToNative(isEnabled));
}

void HYAPIJoint::EnableRevoluteJointLimits(NativeHandle joint, bool isLimited) {
    EnableRevoluteJointLimits_(joint, HYNativeValues::ToNative(isLimited));
}

float HYAPIJoint::GetRevoluteJointUpperLimit(NativeHandle joint) {
    return GetRevoluteJointUpperLimit_(joint);
}

float HYAPIJoint::GetRevoluteJointLowerLimit(NativeHandle joint) {
    return GetRevoluteJointLowerLimit_(joint);
}

bool HYAPIJoint::IsRevoluteJointMotorEnabled(NativeHandle joint) {
    return HYNativeValues::FromNative(IsRevoluteJointMotorEnabled_(joint));
}

float HYAPIJoint::GetRevoluteJointMotorSpeed(NativeHandle joint) {
    return GetRevoluteJointMotorSpeed_(joint);
}

// Reports the torque the motor applies, as opposed to GetRevoluteJointMaxMotorTorque, which reads
// the cap on it.
float HYAPIJoint::GetRevoluteJointMotorTorque(NativeHandle joint) {
    return GetRevoluteJointMotorTorque_(joint);
}

float HYAPIJoint::GetRevoluteJointMaxMotorTorque(NativeHandle joint) {
    return GetRevoluteJointMaxMotorTorque_(joint);
}

// Frequency is in hertz, and 0 makes the joint rigid in LiquidFun. A positive value turns it into
// a spring, which should oscillate well below the rate of the simulation steps: at 60 steps per
// second, stay under 30.
void HYAPIJoint::SetDistanceJointFrequency(NativeHandle joint, float frequency) {
    SetDistanceJointFrequency_(joint, frequency);
}

// A ratio of 1 is critical damping, and smaller values let the spring swing for longer. It matters
// only while the frequency is above 0.
void HYAPIJoint::SetDistanceJointDampingRatio(NativeHandle joint, float dampingRatio) {
    SetDistanceJointDampingRatio_(joint, dampingRatio);
}

float HYAPIJoint::GetDistanceJointFrequency(NativeHandle joint) {
    return GetDistanceJointFrequency_(joint);
}

float HYAPIJoint::GetDistanceJointDampingRatio(NativeHandle joint) {
    return GetDistanceJointDampingRatio_(joint);
}

// Changes the rest length of an existing joint. On a rigid joint a large jump is corrected
// abruptly, so change it in small steps or give the joint a frequency first.
void HYAPIJoint::SetDistanceJointLength(NativeHandle joint, float length) {
    SetDistanceJointLength_(joint, length);
}

float HYAPIJoint::GetDistanceJointLength(NativeHandle joint) {
    return GetDistanceJointLength_(joint);
}

// Unlike the revolute limits, these are distances along the joint's axis. The lower one must not
// exceed the upper one, and they act only while EnablePrismaticJointLimits is on.
void HYAPIJoint::SetPrismaticJointLimits(NativeHandle joint, float lowerLimit, float upperLimit) {
    SetPrismaticJointLimits_(joint, lowerLimit, upperLimit);
}

void HYAPIJoint::SetPrismaticJointMotorSpeed(NativeHandle joint, float speed) {
    SetPrismaticJointMotorSpeed_(joint, speed);
}

// A sliding motor is capped by a force where a revolute one is capped by a torque. At 0 the motor
// cannot move the bodies, even when it is enabled and has a speed.
void HYAPIJoint::SetPrismaticJointMaxMotorForce(NativeHandle joint, float force) {
    SetPrismaticJointMaxMotorForce_(joint, force);
}

void HYAPIJoint::EnablePrismaticJointMotor(NativeHandle joint, bool isEnabled) {
    EnablePrismaticJointMotor_(joint, HYNativeValues::ToNative(isEnabled));
}

void HYAPIJoint::EnablePrismaticJointLimits(NativeHandle joint, bool isLimited) {
    EnablePrismaticJointLimits_(joint, HYNativeValues::ToNative(isLimited));
}

float HYAPIJoint::GetPrismaticJointUpperLimit(NativeHandle joint) {
    return GetPrismaticJointUpperLimit_(joint);
}

float HYAPIJoint::GetPrismaticJointLowerLimit(NativeHandle joint) {
    return GetPrismaticJointLowerLimit_(joint);
}

bool HYAPIJoint::IsPrismaticJointMotorEnabled(NativeHandle joint) {
    return HYNativeValues::FromNative(IsPrismaticJointMotorEnabled_(joint));
}

float HYAPIJoint::GetPrismaticJointMotorSpeed(NativeHandle joint) {
    return GetPrismaticJointMotorSpeed_(joint);
}

float HYAPIJoint::GetPrismaticJointMotorForce(NativeHandle joint) {
    return GetPrismaticJointMotorForce_(joint);
}

float HYAPIJoint::GetPrismaticJointMaxMotorForce(NativeHandle joint) {
    return GetPrismaticJointMaxMotorForce_(joint);
}

// Reads how fast the bodies are actually sliding along the axis, while GetPrismaticJointMotorSpeed
// reads the speed asked of the motor. The two differ when the motor is off, blocked or too weak.
float HYAPIJoint::GetPrismaticJointSpeed(NativeHandle joint) {
    return GetPrismaticJointSpeed_(joint);
}

float HYAPIJoint::GetPulleyJointLengthA(NativeHandle joint) {
    return GetPulleyJointLengthA_(joint);
}

float HYAPIJoint::GetPulleyJointLengthB(NativeHandle joint) {
    return GetPulleyJointLengthB_(joint);
}

// LiquidFun keeps coordinateA + ratio * coordinateB constant, where a coordinate is an angle or a
// distance depending on the joint. With a ratio of 2, moving joint B by 0.5 moves joint A by -1.
void HYAPIJoint::SetGearJointRatio(NativeHandle joint, float ratio) {
    SetGearJointRatio_(joint, ratio);
}

float HYAPIJoint::GetGearJointRatio(NativeHandle joint) {
    return GetGearJointRatio_(joint);
}

void HYAPIJoint::SetWheelJointMotorSpeed(NativeHandle joint, float speed) {
    SetWheelJointMotorSpeed_(joint, speed);
}

void HYAPIJoint::SetWheelJointMaxMotorTorque(NativeHandle joint, float torque) {
    SetWheelJointMaxMotorTorque_(joint, torque);
}

// As with the revolute motor, a speed and a positive maximum torque are also needed before the
// wheel is driven.
void HYAPIJoint::EnableWheelJointMotor(NativeHandle joint, bool isEnabled) {
    EnableWheelJointMotor_(joint, HYNativeValues::ToNative(isEnabled));
}

void HYAPIJoint::SetWheelJointSpringDampingRatio(NativeHandle joint, float ratio) {
    SetWheelJointSpringDampingRatio_(joint, ratio);
}

// In LiquidFun a frequency of 0 turns the suspension spring off, and the damping ratio then has no
// effect.
void HYAPIJoint::SetWheelJointSpringFrequency(NativeHandle joint, float frequency) {
    SetWheelJointSpringFrequency_(joint, frequency);
}

bool HYAPIJoint::IsWheelJointMotorEnabled(NativeHandle joint) {
    return HYNativeValues::FromNative(IsWheelJointMotorEnabled_(joint));
}

float HYAPIJoint::GetWheelJointMotorSpeed(NativeHandle joint) {
    return GetWheelJointMotorSpeed_(joint);
}

float HYAPIJoint::GetWheelJointMotorTorque(NativeHandle joint) {
    return GetWheelJointMotorTorque_(joint);
}

float HYAPIJoint::GetWheelJointMaxMotorTorque(NativeHandle joint) {
    return GetWheelJointMaxMotorTorque_(joint);
}

float HYAPIJoint::GetWheelJointSpringDampingRatio(NativeHandle joint) {
    return GetWheelJointSpringDampingRatio_(joint);
}

float HYAPIJoint::GetWheelJointSpringFrequency(NativeHandle joint) {
    return GetWheelJointSpringFrequency_(joint);
}

void HYAPIJoint::SetWeldJointDampingRatio(NativeHandle joint, float ratio) {
    SetWeldJointDampingRatio_(joint, ratio);
}

float HYAPIJoint::GetWeldJointDampingRatio(NativeHandle joint) {
    return GetWeldJointDampingRatio_(joint);
}

// At 0 the weld resists turning rigidly; a positive value in hertz makes its angle springy, with
// SetWeldJointDampingRatio controlling how quickly it settles.
void HYAPIJoint::SetWeldJointFrequency(NativeHandle joint, float frequency) {
    SetWeldJointFrequency_(joint, frequency);
}

float HYAPIJoint::GetWeldJointFrequency(NativeHandle joint) {
    return GetWeldJointFrequency_(joint);
}

// Caps the resistance to relative turning only. Sliding is capped separately by
// SetFrictionJointMaxForce, so a joint meant to resist both needs both calls.
void HYAPIJoint::SetFrictionJointMaxTorque(NativeHandle joint, float torque) {
    SetFrictionJointMaxTorque_(joint, torque);
}

void HYAPIJoint::SetFrictionJointMaxForce(NativeHandle joint, float force) {
    SetFrictionJointMaxForce_(joint, force);
}

float HYAPIJoint::GetFrictionJointMaxTorque(NativeHandle joint) {
    return GetFrictionJointMaxTorque_(joint);
}

float HYAPIJoint::GetFrictionJointMaxForce(NativeHandle joint) {
    return GetFrictionJointMaxForce_(joint);
}

float HYAPIJoint::GetRopeJointMaxLength(NativeHandle joint) {
    return GetRopeJointMaxLength_(joint);
}

void HYAPIJoint::SetRopeJointMaxLength(NativeHandle joint, float length) {
    SetRopeJointMaxLength_(joint, length);
}

void HYAPIJoint::SetMouseJointDampingRatio(NativeHandle joint, float ratio) {
    SetMouseJointDampingRatio_(joint, ratio);
}

void HYAPIJoint::SetMouseJointFrequency(NativeHandle joint, float frequency) {
    SetMouseJointFrequency_(joint, frequency);
}

// Heavier bodies need a larger cap, so it is commonly scaled by mass: for a body of mass 2, a
// factor of 100 gives 200. A cap that is too low leaves the body trailing behind its target or
// unable to lift against gravity.
void HYAPIJoint::SetMouseJointMaxForce(NativeHandle joint, float maxForce) {
    SetMouseJointMaxForce_(joint, maxForce);
}

// Call this whenever the dragged point moves. The target is a position in world coordinates, not
// an offset from the last one, and the body follows through the joint's spring during later steps
// without jumping there.
void HYAPIJoint::SetMouseJointTarget(NativeHandle joint, float targetX, float targetY) {
    SetMouseJointTarget_(joint, targetX, targetY);
}

float HYAPIJoint::GetMouseJointDampingRatio(NativeHandle joint) {
    return GetMouseJointDampingRatio_(joint);
}

float HYAPIJoint::GetMouseJointFrequency(NativeHandle joint) {
    return GetMouseJointFrequency_(joint);
}

float HYAPIJoint::GetMouseJointMaxForce(NativeHandle joint) {
    return GetMouseJointMaxForce_(joint);
}

} // namespace Orbina::Physics
