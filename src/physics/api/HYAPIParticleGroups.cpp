/*
 * Forwards particle group calls to the native LiquidFun library through lazily found functions,
 * keeping no state of its own besides those. A group is created inside a particle system, and its
 * handle then drives the other calls. Apart from the membership test, which checks its index array
 * and converts its result, arguments and results pass through unchanged.
 */
#include "physics/api/HYAPIParticleGroups.h"

#include "liquidfundll.h"
#include "physics/api/HYNativeLibrary.h"
#include "physics/api/HYNativeValues.h"

namespace Orbina::Physics {

namespace {

// The trailing underscore on the resulting names matters: inside a method, the plain name would
// find the method itself and recurse.
ORBINA_NATIVE_FUNCTION(CreateParticleGroup);
ORBINA_NATIVE_FUNCTION(DeleteParticlesInGroup);
ORBINA_NATIVE_FUNCTION(JoinParticleGroups);
ORBINA_NATIVE_FUNCTION(GetParticleGroupPosition);
ORBINA_NATIVE_FUNCTION(GetParticleGroupVelocity);
// The lower-case p has to stay, because the lookup goes by the C function's exact name.
ORBINA_NATIVE_FUNCTION(GetparticleGroupCount);
ORBINA_NATIVE_FUNCTION(SetParticleFlagsInGroup);
ORBINA_NATIVE_FUNCTION(SetParticleLifetimesInGroup);
ORBINA_NATIVE_FUNCTION(ApplyForceToParticleGroup);
ORBINA_NATIVE_FUNCTION(ApplyLinearImpulseToParticleGroup);
ORBINA_NATIVE_FUNCTION(AreParticlesInGroup);

} // namespace

// The particlePointer is the system that receives the group. A smaller stride packs more particles
// into the shape: a 2 by 2 square takes about 16 at 0.5 and about 64 at 0.25. Ints and floats
// convert silently, so a swapped argument still compiles.
NativeHandle HYAPIParticleGroups::CreateParticleGroup(NativeHandle particlePointer, int32_t types,
                                                      int32_t groupTypes, float angle, float strength,
                                                      float angularVelocity, float linearVelocityX,
                                                      float linearVelocityY, NativeHandle shape, int32_t r,
                                                      int32_t g, int32_t b, int32_t a, float stride,
                                                      float lifetime, int32_t userdata) {
    return CreateParticleGroup_(particlePointer, types, groupTypes, angle, strength, angularVelocity,
                                linearVelocityX, linearVelocityY, shape, r, g, b, a, stride, lifetime,
                                userdata);
}

void HYAPIParticleGroups::DeleteParticlesInGroup(NativeHandle particleGroupPointer) {
    DeleteParticlesInGroup_(particleGroupPointer);
}

// LiquidFun merges group B into group A and destroys B, so groupBPointer must not be used
// afterwards. The two groups must differ and belong to this system.
void HYAPIParticleGroups::JoinParticleGroups(NativeHandle particleSystemPointer, NativeHandle groupAPointer,
                                             NativeHandle groupBPointer) {
    JoinParticleGroups_(particleSystemPointer, groupAPointer, groupBPointer);
}

// Copy the values out before asking for the velocity, since that call may overwrite them.
const float* HYAPIParticleGroups::GetParticleGroupPosition(NativeHandle particleGroupPointer) {
    return GetParticleGroupPosition_(particleGroupPointer);
}

const float* HYAPIParticleGroups::GetParticleGroupVelocity(NativeHandle particleGroupPointer) {
    return GetParticleGroupVelocity_(particleGroupPointer);
}

int32_t HYAPIParticleGroups::GetparticleGroupCount(NativeHandle particleGroupPointer) {
    return GetparticleGroupCount_(particleGroupPointer);
}

void HYAPIParticleGroups::SetParticleFlagsInGroup(NativeHandle particleGroupPointer, int32_t flags) {
    SetParticleFlagsInGroup_(particleGroupPointer, flags);
}

void HYAPIParticleGroups::SetParticleLifetimesInGroup(NativeHandle particleGroupPointer, float lifetime) {
    SetParticleLifetimesInGroup_(particleGroupPointer, lifetime);
}

void HYAPIParticleGroups::ApplyForceToParticleGroup(NativeHandle particleGroupPointer, float forceX,
                                                    float forceY) {
    ApplyForceToParticleGroup_(particleGroupPointer, forceX, forceY);
}

// LiquidFun shares an impulse among the group: 20 over 10 particles gives 2 to each. It changes
// velocities at once, while a force acts during the next step.
void HYAPIParticleGroups::ApplyLinearImpulseToParticleGroup(NativeHandle particleGroupPointer, float impulseX,
                                                            float impulseY) {
    ApplyLinearImpulseToParticleGroup_(particleGroupPointer, impulseX, impulseY);
}

bool HYAPIParticleGroups::AreParticlesInGroup(NativeHandle particleGroupPointer,
                                              std::span<const int32_t> indexArray) {
    return HYNativeValues::FromNative(
        AreParticlesInGroup_(particleGroupPointer, HYNativeValues::IndexArray(indexArray, "indexArray")));
}

} // namespace Orbina::Physics
