/*
 * Passes body operations on to the native LiquidFun library, one native call per method apart from
 * GetBodyFixturesList. Handles and numbers go through unchanged, while flags are converted by
 * HYNativeValues in both directions. The wrappers keep no state: a body lives in its native world
 * from CreateBody to DeleteBody, and its handle is what ties the calls together. Getters that
 * return a pointer hand out native memory as it is, without a length.
 */
#include "physics/api/HYAPIBody.h"

#include "liquidfundll.h"
#include "physics/api/HYNativeBuffers.h"
#include "physics/api/HYNativeLibrary.h"
#include "physics/api/HYNativeValues.h"

namespace Orbina::Physics {

namespace {

// Each entry provides the native function that the wrappers call under the same name with an
// underscore added, such as CreateBody_. The underscore matters: inside a member, the bare name
// would find the member itself. A new wrapper needs its entry here.
ORBINA_NATIVE_FUNCTION(CreateBody);
ORBINA_NATIVE_FUNCTION(DeleteBody);
ORBINA_NATIVE_FUNCTION(GetAllBodyInfo);
ORBINA_NATIVE_FUNCTION(GetBodyInfo);
ORBINA_NATIVE_FUNCTION(GetBodyAwake);
ORBINA_NATIVE_FUNCTION(SetBodyAwake);
ORBINA_NATIVE_FUNCTION(GetBodyActive);
ORBINA_NATIVE_FUNCTION(SetBodyActive);
ORBINA_NATIVE_FUNCTION(SetBodyType);
ORBINA_NATIVE_FUNCTION(GetBodyContacts);
ORBINA_NATIVE_FUNCTION(GetBodyContactsCount);
ORBINA_NATIVE_FUNCTION(SetBodyTransform);
ORBINA_NATIVE_FUNCTION(SetBodyPosition);
ORBINA_NATIVE_FUNCTION(SetBodyRotation);
ORBINA_NATIVE_FUNCTION(SetBodyLinearVelocity);
ORBINA_NATIVE_FUNCTION(GetBodyLinearVelocity);
ORBINA_NATIVE_FUNCTION(SetBodyAngularVelocity);
ORBINA_NATIVE_FUNCTION(GetBodyAngularVelocity);
ORBINA_NATIVE_FUNCTION(GetBodyUserData);
ORBINA_NATIVE_FUNCTION(ApplyForceToCentreOfBody);
ORBINA_NATIVE_FUNCTION(ApplyForceToBody);
ORBINA_NATIVE_FUNCTION(ApplyLinearImpulseToBody);
ORBINA_NATIVE_FUNCTION(ApplyAngularImpulseToBody);
ORBINA_NATIVE_FUNCTION(ApplyTorqueToBody);
ORBINA_NATIVE_FUNCTION(GetBodyMass);
ORBINA_NATIVE_FUNCTION(GetBodyInertia);
ORBINA_NATIVE_FUNCTION(SetBodyLinearDamping);
ORBINA_NATIVE_FUNCTION(GetBodyLinearDamping);
ORBINA_NATIVE_FUNCTION(SetBodyAngularDamping);
ORBINA_NATIVE_FUNCTION(GetBodyAngularDamping);
ORBINA_NATIVE_FUNCTION(SetBodyGravityScale);
ORBINA_NATIVE_FUNCTION(GetBodyGravityScale);
ORBINA_NATIVE_FUNCTION(SetBodyIsBullet);
ORBINA_NATIVE_FUNCTION(GetBodyIsBullet);
ORBINA_NATIVE_FUNCTION(SetBodyFixedRotation);
ORBINA_NATIVE_FUNCTION(GetBodyFixedRotation);
ORBINA_NATIVE_FUNCTION(GetBodyFixtures);
ORBINA_NATIVE_FUNCTION(GetBodyFixturesCount);

} // namespace

NativeHandle HYAPIBody::CreateBody(NativeHandle world, int32_t bodyType, float xPosition, float yPosition,
                                   float angleInRadians, float linearDamping, float angularDamping,
                                   bool allowSleep, bool fixedRotation, bool bullet, float gravityScale,
                                   int32_t userData) {
    // Argument order must match the native function exactly. Many neighbours share a type, so two
    // swapped floats or flags would still compile.
    return CreateBody_(world, bodyType, xPosition, yPosition, angleInRadians, linearDamping, angularDamping,
                       HYNativeValues::ToNative(allowSleep), HYNativeValues::ToNative(fixedRotation),
                       HYNativeValues::ToNative(bullet), gravityScale, userData);
}

void HYAPIBody::DeleteBody(NativeHandle worldPointer, NativeHandle bodyPointer) {
    // The world owns the body, so both handles are needed. Box2D destroys the body's fixtures with
    // it, so neither the body handle nor its fixture handles may be used afterwards.
    DeleteBody_(worldPointer, bodyPointer);
}

const float* HYAPIBody::GetAllBodyInfo(std::span<const NativeHandle> bodyArray, int32_t numbodies) {
    // The native side sees a bare pointer, so the count travels separately. It is the caller's
    // numbodies, not the size of the span, and HandleArray receives both.
    return GetAllBodyInfo_(HYNativeValues::HandleArray(bodyArray, numbodies, "bodyArray"), numbodies);
}

const float* HYAPIBody::GetBodyInfo(NativeHandle body) {
    return GetBodyInfo_(body);
}

bool HYAPIBody::GetBodyAwake(NativeHandle body) {
    return HYNativeValues::FromNative(GetBodyAwake_(body));
}

void HYAPIBody::SetBodyAwake(NativeHandle body, bool isAwake) {
    // In Box2D, putting a body to sleep also clears its velocities and pending forces; waking it
    // does not bring them back.
    SetBodyAwake_(body, HYNativeValues::ToNative(isAwake));
}

bool HYAPIBody::GetBodyActive(NativeHandle body) {
    return HYNativeValues::FromNative(GetBodyActive_(body));
}

void HYAPIBody::SetBodyActive(NativeHandle body, bool isActive) {
    // Unlike a sleeping body, an inactive one takes no part in collisions and is not woken by
    // contact.
    SetBodyActive_(body, HYNativeValues::ToNative(isActive));
}

void HYAPIBody::SetBodyType(NativeHandle body, int32_t bodyType) {
    SetBodyType_(body, bodyType);
}

const int32_t* HYAPIBody::GetBodyContacts(NativeHandle body) {
    // The array carries no length, so read it together with GetBodyContactsCount, with no world
    // step in between.
    return GetBodyContacts_(body);
}

int32_t HYAPIBody::GetBodyContactsCount(NativeHandle body) {
    return GetBodyContactsCount_(body);
}

void HYAPIBody::SetBodyTransform(NativeHandle bodyPointer, float xPos, float yPos, float angle) {
    // Places the body directly, without moving it through the space between, and leaves its
    // velocities as they were. The angle is in radians, as in CreateBody.
    SetBodyTransform_(bodyPointer, xPos, yPos, angle);
}

void HYAPIBody::SetBodyPosition(NativeHandle bodyPointer, float xPos, float yPos) {
    SetBodyPosition_(bodyPointer, xPos, yPos);
}

void HYAPIBody::SetBodyRotation(NativeHandle bodyPointer, float angle) {
    SetBodyRotation_(bodyPointer, angle);
}

void HYAPIBody::SetBodyLinearVelocity(NativeHandle bodyPointer, float x, float y) {
    SetBodyLinearVelocity_(bodyPointer, x, y);
}

const float* HYAPIBody::GetBodyLinearVelocity(NativeHandle bodyPointer) {
    // Points to the components of the vector, whereas the angular velocity below is a single
    // number returned by value.
    return GetBodyLinearVelocity_(bodyPointer);
}

void HYAPIBody::SetBodyAngularVelocity(NativeHandle bodyPointer, float velocity) {
    SetBodyAngularVelocity_(bodyPointer, velocity);
}

float HYAPIBody::GetBodyAngularVelocity(NativeHandle bodyPointer) {
    return GetBodyAngularVelocity_(bodyPointer);
}

int32_t HYAPIBody::GetBodyUserData(NativeHandle bodyPointer) {
    // Gives back the number passed to CreateBody as userData; this class has no call to change it
    // later.
    return GetBodyUserData_(bodyPointer);
}

void HYAPIBody::ApplyForceToCentreOfBody(NativeHandle bodyPointer, float impulseX, float impulseY) {
    // Has no wake flag, unlike the other apply calls. Both values go to the native force function,
    // so their effect builds up over the step's duration.
    ApplyForceToCentreOfBody_(bodyPointer, impulseX, impulseY);
}

void HYAPIBody::ApplyForceToBody(NativeHandle bodyPointer, float forceX, float forceY, float pointX,
                                 float pointY, bool wake) {
    // The point is in world coordinates, and a force off the centre of mass also turns the body.
    // With wake false, Box2D ignores the force on a sleeping body.
    ApplyForceToBody_(bodyPointer, forceX, forceY, pointX, pointY, HYNativeValues::ToNative(wake));
}

void HYAPIBody::ApplyLinearImpulseToBody(NativeHandle bodyPointer, float impulseX, float impulseY,
                                         float pointX, float pointY, bool wake) {
    // Changes the velocity at once, whatever the step length: an impulse of 6 on a mass of 2 adds
    // 3, while a force of 6 over a step of 1/60 adds only 0.05.
    ApplyLinearImpulseToBody_(bodyPointer, impulseX, impulseY, pointX, pointY,
                              HYNativeValues::ToNative(wake));
}

void HYAPIBody::ApplyAngularImpulseToBody(NativeHandle bodyPointer, float impulse, bool wake) {
    ApplyAngularImpulseToBody_(bodyPointer, impulse, HYNativeValues::ToNative(wake));
}

void HYAPIBody::ApplyTorqueToBody(NativeHandle bodyPointer, float torque, bool wake) {
    // The turning counterpart of a force, acting over the step; ApplyAngularImpulseToBody changes
    // the angular velocity immediately.
    ApplyTorqueToBody_(bodyPointer, torque, HYNativeValues::ToNative(wake));
}

float HYAPIBody::GetBodyMass(NativeHandle bodyPointer) {
    return GetBodyMass_(bodyPointer);
}

float HYAPIBody::GetBodyInertia(NativeHandle bodyPointer) {
    // Box2D reports this about the body's origin, not its centre of mass.
    return GetBodyInertia_(bodyPointer);
}

void HYAPIBody::SetBodyLinearDamping(NativeHandle bodyPointer, float damping) {
    // Not a fraction: values above 1 are valid and slow the body faster.
    SetBodyLinearDamping_(bodyPointer, damping);
}

float HYAPIBody::GetBodyLinearDamping(NativeHandle bodyPointer) {
    return GetBodyLinearDamping_(bodyPointer);
}

void HYAPIBody::SetBodyAngularDamping(NativeHandle bodyPointer, float damping) {
    SetBodyAngularDamping_(bodyPointer, damping);
}

float HYAPIBody::GetBodyAngularDamping(NativeHandle bodyPointer) {
    return GetBodyAngularDamping_(bodyPointer);
}

void HYAPIBody::SetBodyGravityScale(NativeHandle bodyPointer, float gravityScale) {
    // Multiplies the world's gravity for this body alone: 1 is normal, 0 makes it float, and a
    // negative value makes it rise.
    SetBodyGravityScale_(bodyPointer, gravityScale);
}

float HYAPIBody::GetBodyGravityScale(NativeHandle bodyPointer) {
    return GetBodyGravityScale_(bodyPointer);
}

void HYAPIBody::SetBodyIsBullet(NativeHandle bodyPointer, bool isBullet) {
    // Box2D gives bullets continuous collision against other moving bodies too, so fast ones do
    // not pass through them, at extra cost per step.
    SetBodyIsBullet_(bodyPointer, HYNativeValues::ToNative(isBullet));
}

bool HYAPIBody::GetBodyIsBullet(NativeHandle bodyPointer) {
    return HYNativeValues::FromNative(GetBodyIsBullet_(bodyPointer));
}

void HYAPIBody::SetBodyFixedRotation(NativeHandle bodyPointer, bool fixedRotation) {
    SetBodyFixedRotation_(bodyPointer, HYNativeValues::ToNative(fixedRotation));
}

bool HYAPIBody::GetBodyFixedRotation(NativeHandle bodyPointer) {
    return HYNativeValues::FromNative(GetBodyFixedRotation_(bodyPointer));
}

const NativeHandle* HYAPIBody::GetBodyFixtures(NativeHandle body) {
    return GetBodyFixtures_(body);
}

int32_t HYAPIBody::GetBodyFixturesCount(NativeHandle body) {
    return GetBodyFixturesCount_(body);
}

std::vector<NativeHandle> HYAPIBody::GetBodyFixturesList(NativeHandle body) {
    // Count and array come from two separate native calls, so no fixture may be added or removed
    // between them. The vector returned is the caller's own, unlike the pointer from
    // GetBodyFixtures.
    const std::int32_t n = GetBodyFixturesCount(body);
    return HYNativeBuffers::ReadHandles(GetBodyFixtures(body), n);
}

} // namespace Orbina::Physics
