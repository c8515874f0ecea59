/*
 * Declares a stateless set of static calls through which Box2D-style joints are built, tuned, read
 * and destroyed. A Create call ties two bodies of a world together and yields a handle, which the
 * setters and getters then take until DeleteJoint ends its life. Handles share one type whatever
 * the joint's kind, so the compiler cannot stop a rope's handle from reaching a pulley's getter.
 * The caller has to remember the kind and use the matching calls; those named without a kind serve
 * any joint.
 */
#pragma once
// Binding of the native physics library's functions for joints of the ten kinds: creation, settings,
// read-back and deletion.
// Each operation calls the C function of the same name, looked up on its first call (see HYNativeLibrary).
// Bools cross as 1 and 0; arrays are checked against their leading count before the call; a returned pointer
// is a result buffer that the library owns and keeps valid until the next call into it (HYNativeBuffers
// copies and decodes them).

#include <cstdint>

#include "physics/api/HYNativeTypes.h"

namespace Orbina::Physics {

class HYAPIJoint {
public:
    HYAPIJoint() = delete;

    // One anchor is given per body, A first. With collideConnected false, the two joined bodies
    // make no contacts with each other.
    static NativeHandle CreateRevoluteJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                            float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                            bool collideConnected);
    static NativeHandle CreateDistanceJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                            float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                            float length, bool collideConnected);
    static NativeHandle CreatePrismaticJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                             float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                             float axisX, float axisY, bool collideConnected);
    // In Box2D a pulley keeps lengthA + ratio * lengthB constant. With lengths 4 and 3 and a ratio
    // of 2 the sum is 10, so when side B shortens to 2, side A can reach 6.
    static NativeHandle CreatePulleyJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                          float groundAnchorAX, float groundAanchorAY, float groundAnchorBX,
                                          float groundAanchorBY, float anchorAX, float anchorAY,
                                          float anchorBX, float anchorBY, float ratio, float lengthA,
                                          float lengthB, bool collideConnect);
    // The two flags tell the library how to treat jointA and jointB, since a bare handle does not
    // reveal its kind; false stands for the other kind a Box2D gear accepts, prismatic. Both
    // joints must exist first, and the gear must be deleted before either of them because it keeps
    // referring to them.
    static NativeHandle CreateGearJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                        NativeHandle jointA, bool isJointARevolute, NativeHandle jointB,
                                        bool isJointBRevolute, float ratio, bool collideConnected);
    static NativeHandle CreateWheelJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                         float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                         float axisA, float axisB, bool collideConnect);
    static NativeHandle CreateWeldJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                        float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                        bool collideConnected);
    static NativeHandle CreateFrictionJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                            float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                            bool collideConnected);
    static NativeHandle CreateRopeJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                        float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                        float maxLength, bool collideConnect);
    // A Box2D mouse joint pulls bodyB towards the target; bodyA is usually a static ground body.
    static NativeHandle CreateMouseJoint(NativeHandle world, NativeHandle bodyA, NativeHandle bodyB,
                                         float targetX, float targetY, bool collideConnected);
    // The world is needed because Box2D joints are owned and destroyed by their world. The handle
    // is dead afterwards, and it also dies when one of the joined bodies is destroyed.
    static float DeleteJoint(NativeHandle world, NativeHandle joint);
    static bool GetJointCollideConnected(NativeHandle joint);
    // Matters for joints that store world points, in Box2D the pulley's ground anchors and the
    // mouse target. The shift is subtracted: a target at x 100 moved by 90 ends at 10.
    static void ShiftJointOrigin(NativeHandle joint, float x, float y);
    // Box2D requires lowerLimit to be no greater than upperLimit. The limits take effect while
    // EnableRevoluteJointLimits is on.
    static void SetRevoluteJointLimits(NativeHandle joint, float lowerLimit, float upperLimit);
    static void SetRevoluteJointMotorSpeed(NativeHandle joint, float speed);
    // Caps what the motor may apply to reach its speed. An enabled motor with a maximum of 0 does
    // nothing, so speed, maximum and the enable switch are needed together.
    static void SetRevoluteJointMaxMotorTorque(NativeHandle joint, float torque);
    static void EnableRevoluteJointMotor(NativeHandle joint, bool isEnabled);
    static void EnableRevoluteJointLimits(NativeHandle joint, bool isLimited);
    static float GetRevoluteJointUpperLimit(NativeHandle joint);
    static float GetRevoluteJointLowerLimit(NativeHandle joint);
    static bool IsRevoluteJointMotorEnabled(NativeHandle joint);
    static float GetRevoluteJointMotorSpeed(NativeHandle joint);
    // The torque the motor is applying, as opposed to the configured ceiling that
    // GetRevoluteJointMaxMotorTorque reads.
    static float GetRevoluteJointMotorTorque(NativeHandle joint);
    static float GetRevoluteJointMaxMotorTorque(NativeHandle joint);
    // A frequency of 0 makes a Box2D distance joint rigid. A soft one should stay below half the
    // step rate, so under 30 for 60 steps a second, or it becomes unstable.
    static void SetDistanceJointFrequency(NativeHandle joint, float frequency);
    static void SetDistanceJointDampingRatio(NativeHandle joint, float dampingRatio);
    static float GetDistanceJointFrequency(NativeHandle joint);
    static float GetDistanceJointDampingRatio(NativeHandle joint);
    static void SetDistanceJointLength(NativeHandle joint, float length);
    static float GetDistanceJointLength(NativeHandle joint);
    // These limits are distances along the joint's axis, not angles as for the revolute joint.
    static void SetPrismaticJointLimits(NativeHandle joint, float lowerLimit, float upperLimit);
    static void SetPrismaticJointMotorSpeed(NativeHandle joint, float speed);
    static void SetPrismaticJointMaxMotorForce(NativeHandle joint, float force);
    static void EnablePrismaticJointMotor(NativeHandle joint, bool isEnabled);
    static void EnablePrismaticJointLimits(NativeHandle joint, bool isLimited);
    static float GetPrismaticJointUpperLimit(NativeHandle joint);
    static float GetPrismaticJointLowerLimit(NativeHandle joint);
    static bool IsPrismaticJointMotorEnabled(NativeHandle joint);
    static float GetPrismaticJointMotorSpeed(NativeHandle joint);
    static float GetPrismaticJointMotorForce(NativeHandle joint);
    static float GetPrismaticJointMaxMotorForce(NativeHandle joint);
    // How fast the bodies are sliding along the axis, while GetPrismaticJointMotorSpeed reads the
    // speed the motor aims for.
    static float GetPrismaticJointSpeed(NativeHandle joint);
    // This class has no setter for a pulley's lengths or ratio, so changing them means deleting
    // the joint and creating another.
    static float GetPulleyJointLengthA(NativeHandle joint);
    static float GetPulleyJointLengthB(NativeHandle joint);
    static void SetGearJointRatio(NativeHandle joint, float ratio);
    static float GetGearJointRatio(NativeHandle joint);
    static void SetWheelJointMotorSpeed(NativeHandle joint, float speed);
    static void SetWheelJointMaxMotorTorque(NativeHandle joint, float torque);
    static void EnableWheelJointMotor(NativeHandle joint, bool isEnabled);
    static void SetWheelJointSpringDampingRatio(NativeHandle joint, float ratio);
    // Stiffness of the wheel's suspension; in Box2D 0 switches the spring off.
    static void SetWheelJointSpringFrequency(NativeHandle joint, float frequency);
    static bool IsWheelJointMotorEnabled(NativeHandle joint);
    static float GetWheelJointMotorSpeed(NativeHandle joint);
    static float GetWheelJointMotorTorque(NativeHandle joint);
    static float GetWheelJointMaxMotorTorque(NativeHandle joint);
    static float GetWheelJointSpringDampingRatio(NativeHandle joint);
    static float GetWheelJointSpringFrequency(NativeHandle joint);
    static void SetWeldJointDampingRatio(NativeHandle joint, float ratio);
    static float GetWeldJointDampingRatio(NativeHandle joint);
    static void SetWeldJointFrequency(NativeHandle joint, float frequency);
    static float GetWeldJointFrequency(NativeHandle joint);
    // Creation takes neither friction maximum, so this and SetFrictionJointMaxForce set them
    // afterwards. Box2D expects both to be zero or more.
    static void SetFrictionJointMaxTorque(NativeHandle joint, float torque);
    static void SetFrictionJointMaxForce(NativeHandle joint, float force);
    static float GetFrictionJointMaxTorque(NativeHandle joint);
    static float GetFrictionJointMaxForce(NativeHandle joint);
    static float GetRopeJointMaxLength(NativeHandle joint);
    // An upper bound only: the anchors may come closer together than this.
    static void SetRopeJointMaxLength(NativeHandle joint, float length);
    static void SetMouseJointDampingRatio(NativeHandle joint, float ratio);
    static void SetMouseJointFrequency(NativeHandle joint, float frequency);
    static void SetMouseJointMaxForce(NativeHandle joint, float maxForce);
    // Moves the point the body is drawn to, in world coordinates; call it whenever the dragging
    // point moves.
    static void SetMouseJointTarget(NativeHandle joint, float targetX, float targetY);
    static float GetMouseJointDampingRatio(NativeHandle joint);
    static float GetMouseJointFrequency(NativeHandle joint);
    static float GetMouseJointMaxForce(NativeHandle joint);
};

} // namespace Orbina::Physics
