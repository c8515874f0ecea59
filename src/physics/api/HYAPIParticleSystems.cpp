/*
 * Forwards particle system calls to the native LiquidFun library, translating bools on the way and
 * leaving other values as they are. A system is created in a world, configured through its handle,
 * filled with particles and read back as raw buffers. The buffers come back as bare pointers
 * without a separate length, so the reader must know the layout that belongs to the call. Particle
 * indices obtained here describe the current state and can change when the world steps, because
 * LiquidFun compacts and reorders its particles.
 */
#include "physics/api/HYAPIParticleSystems.h"

#include "liquidfundll.h"
#include "physics/api/HYNativeLibrary.h"
#include "physics/api/HYNativeValues.h"

namespace Orbina::Physics {

namespace {

// These sit in an unnamed namespace, so the names stay private to this source file.
ORBINA_NATIVE_FUNCTION(CreateParticleSystem);
ORBINA_NATIVE_FUNCTION(CreateParticleSystem2);
ORBINA_NATIVE_FUNCTION(DeleteParticleSystem);
ORBINA_NATIVE_FUNCTION(SetParticleSystemIndex);
ORBINA_NATIVE_FUNCTION(GetParticleIterations);
ORBINA_NATIVE_FUNCTION(SetDestructionByAge);
ORBINA_NATIVE_FUNCTION(GetDestructionByAge);
ORBINA_NATIVE_FUNCTION(SetMaxParticleCount);
ORBINA_NATIVE_FUNCTION(GetMaxParticleCount);
ORBINA_NATIVE_FUNCTION(GetNumberOfParticles);
ORBINA_NATIVE_FUNCTION(GetParticlePositions);
ORBINA_NATIVE_FUNCTION(GetParticlePositionsAndColors);
ORBINA_NATIVE_FUNCTION(GetParticlesDetails);
ORBINA_NATIVE_FUNCTION(GetParticlesInShape);
ORBINA_NATIVE_FUNCTION(DestroyParticlesInShape);
ORBINA_NATIVE_FUNCTION(GetParticleSystemBodyContacts);
ORBINA_NATIVE_FUNCTION(GetParticleSystemContacts);
ORBINA_NATIVE_FUNCTION(SetAllParticleFlags);
ORBINA_NATIVE_FUNCTION(SetParticleFlagsUpToLimit);
ORBINA_NATIVE_FUNCTION(GetStuckCandidateCount);
ORBINA_NATIVE_FUNCTION(SetStuckThreshold);
ORBINA_NATIVE_FUNCTION(SetAllParticleLifetimes);

} // namespace

NativeHandle HYAPIParticleSystems::CreateParticleSystem(NativeHandle worldPointer, float radius,
                                                        float damping, float gravityScale, int32_t number) {
    return CreateParticleSystem_(worldPointer, radius, damping, gravityScale, number);
}

// Takes the five arguments of CreateParticleSystem in the same order, then three strengths. It has
// its own name because C functions cannot be overloaded.
NativeHandle HYAPIParticleSystems::CreateParticleSystem2(NativeHandle worldPointer, float radius,
                                                         float damping, float gravityScale, int32_t number,
                                                         float surfaceTensionNormalStrength,
                                                         float surfaceTensionPressureStrength,
                                                         float viscousStrength) {
    return CreateParticleSystem2_(worldPointer, radius, damping, gravityScale, number,
                                  surfaceTensionNormalStrength, surfaceTensionPressureStrength,
                                  viscousStrength);
}

// LiquidFun destroys the system's particles and groups with it, so group handles taken from it die
// too.
void HYAPIParticleSystems::DeleteParticleSystem(NativeHandle worldPointer,
                                                NativeHandle particleSystemPointer) {
    DeleteParticleSystem_(worldPointer, particleSystemPointer);
}

void HYAPIParticleSystems::SetParticleSystemIndex(NativeHandle partsysPointer, int32_t userData) {
    SetParticleSystemIndex_(partsysPointer, userData);
}

// Needs no system handle, so it can be called before one exists. It gives LiquidFun's suggested
// number of particle iterations per step, which grows with stronger gravity, smaller particles or
// a longer time step.
int32_t HYAPIParticleSystems::GetParticleIterations(float gravity, float particleRadius, float timeStep) {
    return GetParticleIterations_(gravity, particleRadius, timeStep);
}

// Decides what happens at the maximum particle count. With a cap of 100 and 100 particles alive,
// creating another removes the oldest when this is on, and fails when it is off.
void HYAPIParticleSystems::SetDestructionByAge(NativeHandle particleSystemPointer, bool isSet) {
    SetDestructionByAge_(particleSystemPointer, HYNativeValues::ToNative(isSet));
}

bool HYAPIParticleSystems::GetDestructionByAge(NativeHandle particleSystemPointer) {
    return HYNativeValues::FromNative(GetDestructionByAge_(particleSystemPointer));
}

// In LiquidFun 0 means no cap, and a cap must not be below the number of particles already
// present.
void HYAPIParticleSystems::SetMaxParticleCount(NativeHandle particleSystemPointer, int32_t maxParticleCount) {
    SetMaxParticleCount_(particleSystemPointer, maxParticleCount);
}

int32_t HYAPIParticleSystems::GetMaxParticleCount(NativeHandle particleSystemPointer) {
    return GetMaxParticleCount_(particleSystemPointer);
}

int32_t HYAPIParticleSystems::GetNumberOfParticles(NativeHandle particlePointer) {
    return GetNumberOfParticles_(particlePointer);
}

const float* HYAPIParticleSystems::GetParticlePositions(NativeHandle particlePointer) {
    return GetParticlePositions_(particlePointer);
}

const float* HYAPIParticleSystems::GetParticlePositionsAndColors(NativeHandle particlePointer) {
    return GetParticlePositionsAndColors_(particlePointer);
}

// The six switches choose which values go into the buffer, so it must be decoded with the same
// six. They are all bools, and a swapped pair still compiles.
const float* HYAPIParticleSystems::GetParticlesDetails(NativeHandle particlePointer, bool position,
                                                       bool color, bool age, bool weight, bool velocity,
                                                       bool userdata) {
    return GetParticlesDetails_(particlePointer, HYNativeValues::ToNative(position),
                                HYNativeValues::ToNative(color), HYNativeValues::ToNative(age),
                                HYNativeValues::ToNative(weight), HYNativeValues::ToNative(velocity),
                                HYNativeValues::ToNative(userdata));
}

// A shape has no position of its own in the world, so the offset and rotation place it for the
// test. Use the resulting indices before the next step.
const int32_t* HYAPIParticleSystems::GetParticlesInShape(NativeHandle particleSystemPointer,
                                                         NativeHandle shapePointer, float shapeX,
                                                         float shapeY, float shapeRotation) {
    return GetParticlesInShape_(particleSystemPointer, shapePointer, shapeX, shapeY, shapeRotation);
}

// Uses the same placement as GetParticlesInShape and returns how many particles were hit.
// LiquidFun marks them and removes them in the next step, so GetNumberOfParticles does not drop at
// once.
int32_t HYAPIParticleSystems::DestroyParticlesInShape(NativeHandle particleSystemPointer,
                                                      NativeHandle shapePointer, float shapeX, float shapeY,
                                                      float shapeRotation, bool callDestructionListener) {
    return DestroyParticlesInShape_(particleSystemPointer, shapePointer, shapeX, shapeY, shapeRotation,
                                    HYNativeValues::ToNative(callDestructionListener));
}

// This buffer holds floats, whereas the particle-to-particle contacts below come as integers, so
// the two need different decoding.
const float* HYAPIParticleSystems::GetParticleSystemBodyContacts(NativeHandle particleSystemPointer) {
    return GetParticleSystemBodyContacts_(particleSystemPointer);
}

const int32_t* HYAPIParticleSystems::GetParticleSystemContacts(NativeHandle particleSystemPointer) {
    return GetParticleSystemContacts_(particleSystemPointer);
}

void HYAPIParticleSystems::SetAllParticleFlags(NativeHandle particleSystemPointer, int32_t flags) {
    SetAllParticleFlags_(particleSystemPointer, flags);
}

// The limit is a particle index, so after LiquidFun reorders its particles the same limit may
// cover different ones.
void HYAPIParticleSystems::SetParticleFlagsUpToLimit(NativeHandle particleSystemPointer, int32_t flags,
                                                     int32_t upToIndex) {
    SetParticleFlagsUpToLimit_(particleSystemPointer, flags, upToIndex);
}

int32_t HYAPIParticleSystems::GetStuckCandidateCount(NativeHandle particleSystemPointer) {
    return GetStuckCandidateCount_(particleSystemPointer);
}

// Counts consecutive particle iterations in which a particle touches several bodies, not world
// steps: with 3 iterations per step, a threshold of 5 is passed during the second step. LiquidFun
// treats 0 as off, and GetStuckCandidateCount then has nothing to report.
void HYAPIParticleSystems::SetStuckThreshold(NativeHandle particleSystemPointer, int32_t iterations) {
    SetStuckThreshold_(particleSystemPointer, iterations);
}

// Lifetimes run from the moment of the call; in LiquidFun 0 or less means the particles do not
// expire.
void HYAPIParticleSystems::SetAllParticleLifetimes(NativeHandle particleSystemPointer, float lifetime) {
    SetAllParticleLifetimes_(particleSystemPointer, lifetime);
}

} // namespace Orbina::Physics
