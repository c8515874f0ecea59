#pragma once
// Binding of the native physics library's functions for bodies: creation, deletion, poses, state, forces and
// impulses, damping and flags.
// Each operation calls the C function of the same name, looked up on its first call (see HYNativeLibrary).
// Bools cross as 1 and 0; arrays are checked against their leading count before the call; a returned pointer
// is a result buffer that the library owns and keeps valid until the next call into it (HYNativeBuffers
// copies and decodes them).

#include <cstdint>
#include <span>
#include <vector>

#include "physics/api/HYNativeTypes.h"

namespace Orbina::Physics {

class HYAPIBody {
public:
    HYAPIBody() = delete;

    static NativeHandle CreateBody(NativeHandle world, int32_t bodyType, float xPosition, float yPosition,
                                   float angleInRadians, float linearDamping, float angularDamping,
                                   bool allowSleep, bool fixedRotation, bool bullet, float gravityScale,
                                   int32_t userData);
    static void DeleteBody(NativeHandle worldPointer, NativeHandle bodyPointer);
    static const float* GetAllBodyInfo(std::span<const NativeHandle> bodyArray, int32_t numbodies);
    static const float* GetBodyInfo(NativeHandle body);
    static bool GetBodyAwake(NativeHandle body);
    static void SetBodyAwake(NativeHandle body, bool isAwake);
    static bool GetBodyActive(NativeHandle body);
    static void SetBodyActive(NativeHandle body, bool isActive);
    static void SetBodyType(NativeHandle body, int32_t bodyType);
    static const int32_t* GetBodyContacts(NativeHandle body);
    static int32_t GetBodyContactsCount(NativeHandle body);
    static void SetBodyTransform(NativeHandle bodyPointer, float xPos, float yPos, float angle);
    static void SetBodyPosition(NativeHandle bodyPointer, float xPos, float yPos);
    static void SetBodyRotation(NativeHandle bodyPointer, float angle);
    static void SetBodyLinearVelocity(NativeHandle bodyPointer, float x, float y);
    static const float* GetBodyLinearVelocity(NativeHandle bodyPointer);
    static void SetBodyAngularVelocity(NativeHandle bodyPointer, float velocity);
    static float GetBodyAngularVelocity(NativeHandle bodyPointer);
    static int32_t GetBodyUserData(NativeHandle bodyPointer);
    static void ApplyForceToCentreOfBody(NativeHandle bodyPointer, float impulseX, float impulseY);
    static void ApplyForceToBody(NativeHandle bodyPointer, float forceX, float forceY, float pointX,
                                 float pointY, bool wake);
    static void ApplyLinearImpulseToBody(NativeHandle bodyPointer, float impulseX, float impulseY,
                                         float pointX, float pointY, bool wake);
    static void ApplyAngularImpulseToBody(NativeHandle bodyPointer, float impulse, bool wake);
    static void ApplyTorqueToBody(NativeHandle bodyPointer, float torque, bool wake);
    static float GetBodyMass(NativeHandle bodyPointer);
    static float GetBodyInertia(NativeHandle bodyPointer);
    static void SetBodyLinearDamping(NativeHandle bodyPointer, float damping);
    static float GetBodyLinearDamping(NativeHandle bodyPointer);
    static void SetBodyAngularDamping(NativeHandle bodyPointer, float damping);
    static float GetBodyAngularDamping(NativeHandle bodyPointer);
    static void SetBodyGravityScale(NativeHandle bodyPointer, float gravityScale);
    static float GetBodyGravityScale(NativeHandle bodyPointer);
    static void SetBodyIsBullet(NativeHandle bodyPointer, bool isBullet);
    static bool GetBodyIsBullet(NativeHandle bodyPointer);
    static void SetBodyFixedRotation(NativeHandle bodyPointer, bool fixedRotation);
    static bool GetBodyFixedRotation(NativeHandle bodyPointer);
    static const NativeHandle* GetBodyFixtures(NativeHandle body);
    static int32_t GetBodyFixturesCount(NativeHandle body);

    // The body's fixture handles: GetBodyFixturesCount, then GetBodyFixtures, then that many
    // handles copied into a new array.
    static std::vector<NativeHandle> GetBodyFixturesList(NativeHandle body);
};

} // namespace Orbina::Physics
