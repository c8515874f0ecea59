/*
 * Creates, steps, configures and ends native worlds. CreateWorld yields the handle that the other
 * calls take as their first argument, so it has to come first, and the handle must not be used
 * after End. No state is kept here, and handles are passed on without a check.
 */
#include "physics/api/HYAPIWorld.h"

#include "liquidfundll.h"
#include "physics/api/HYNativeLibrary.h"
#include "physics/api/HYNativeValues.h"

namespace Orbina::Physics {

namespace {

ORBINA_NATIVE_FUNCTION(CreateWorld);
ORBINA_NATIVE_FUNCTION(StepWithParticleIterations);
ORBINA_NATIVE_FUNCTION(End);
ORBINA_NATIVE_FUNCTION(GetAllowSleeping);
ORBINA_NATIVE_FUNCTION(SetAllowSleeping);
ORBINA_NATIVE_FUNCTION(GetWorldGravity);
ORBINA_NATIVE_FUNCTION(SetWorldGravity);

} // namespace

NativeHandle HYAPIWorld::CreateWorld(float gravityX, float gravityY) {
    return CreateWorld_(gravityX, gravityY);
}

float HYAPIWorld::StepWithParticleIterations(NativeHandle world, float timeStep, int32_t velocityIterations,
                                             int32_t positionIterations, int32_t particleIterations) {
    return StepWithParticleIterations_(world, timeStep, velocityIterations, positionIterations,
                                       particleIterations);
}

int32_t HYAPIWorld::End(NativeHandle worldPointer) {
    return End_(worldPointer);
}

// The native side answers with a number, so FromNative turns it into a bool, the reverse of
// ToNative in SetAllowSleeping.
bool HYAPIWorld::GetAllowSleeping(NativeHandle world) {
    return HYNativeValues::FromNative(GetAllowSleeping_(world));
}

void HYAPIWorld::SetAllowSleeping(NativeHandle world, bool allowSleep) {
    SetAllowSleeping_(world, HYNativeValues::ToNative(allowSleep));
}

// Returns the library's own buffer, so read the values before making another native call.
const float* HYAPIWorld::GetWorldGravity(NativeHandle world) {
    return GetWorldGravity_(world);
}

void HYAPIWorld::SetWorldGravity(NativeHandle world, float gravityX, float gravityY) {
    SetWorldGravity_(world, gravityX, gravityY);
}

} // namespace Orbina::Physics
