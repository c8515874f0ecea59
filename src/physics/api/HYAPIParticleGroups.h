#pragma once
// Binding of the native physics library's functions for particle groups: creation, joining, deletion and
// group-wide values.
// Each operation calls the C function of the same name, looked up on its first call (see HYNativeLibrary).
// Bools cross as 1 and 0; arrays are checked against their leading count before the call; a returned pointer
// is a result buffer that the library owns and keeps valid until the next call into it (HYNativeBuffers
// copies and decodes them).

#include <cstdint>
#include <span>

#include "physics/api/HYNativeTypes.h"

namespace Orbina::Physics {

class HYAPIParticleGroups {
public:
    HYAPIParticleGroups() = delete;

    static NativeHandle CreateParticleGroup(NativeHandle particlePointer, int32_t types, int32_t groupTypes,
                                            float angle, float strength, float angularVelocity,
                                            float linearVelocityX, float linearVelocityY, NativeHandle shape,
                                            int32_t r, int32_t g, int32_t b, int32_t a, float stride,
                                            float lifetime, int32_t userdata);
    static void DeleteParticlesInGroup(NativeHandle particleGroupPointer);
    static void JoinParticleGroups(NativeHandle particleSystemPointer, NativeHandle groupAPointer,
                                   NativeHandle groupBPointer);
    static const float* GetParticleGroupPosition(NativeHandle particleGroupPointer);
    static const float* GetParticleGroupVelocity(NativeHandle particleGroupPointer);
    static int32_t GetparticleGroupCount(NativeHandle particleGroupPointer);
    static void SetParticleFlagsInGroup(NativeHandle particleGroupPointer, int32_t flags);
    static void SetParticleLifetimesInGroup(NativeHandle particleGroupPointer, float lifetime);
    static void ApplyForceToParticleGroup(NativeHandle particleGroupPointer, float forceX, float forceY);
    static void ApplyLinearImpulseToParticleGroup(NativeHandle particleGroupPointer, float impulseX,
                                                  float impulseY);
    static bool AreParticlesInGroup(NativeHandle particleGroupPointer, std::span<const int32_t> indexArray);
};

} // namespace Orbina::Physics
