#pragma once
// Binding of the native physics library's functions for particle systems: creation, settings, read-back,
// shape queries and contacts.
// Each operation calls the C function of the same name, looked up on its first call (see HYNativeLibrary).
// Bools cross as 1 and 0; arrays are checked against their leading count before the call; a returned pointer
// is a result buffer that the library owns and keeps valid until the next call into it (HYNativeBuffers
// copies and decodes them).

#include <cstdint>

#include "physics/api/HYNativeTypes.h"

namespace Orbina::Physics {

class HYAPIParticleSystems {
public:
    HYAPIParticleSystems() = delete;

    static NativeHandle CreateParticleSystem(NativeHandle worldPointer, float radius, float damping,
                                             float gravityScale, int32_t number);
    static NativeHandle CreateParticleSystem2(NativeHandle worldPointer, float radius, float damping,
                                              float gravityScale, int32_t number,
                                              float surfaceTensionNormalStrength,
                                              float surfaceTensionPressureStrength, float viscousStrength);
    static void DeleteParticleSystem(NativeHandle worldPointer, NativeHandle particleSystemPointer);
    static void SetParticleSystemIndex(NativeHandle partsysPointer, int32_t userData);
    static int32_t GetParticleIterations(float gravity, float particleRadius, float timeStep);
    static void SetDestructionByAge(NativeHandle particleSystemPointer, bool isSet);
    static bool GetDestructionByAge(NativeHandle particleSystemPointer);
    static void SetMaxParticleCount(NativeHandle particleSystemPointer, int32_t maxParticleCount);
    static int32_t GetMaxParticleCount(NativeHandle particleSystemPointer);
    static int32_t GetNumberOfParticles(NativeHandle particlePointer);
    static const float* GetParticlePositions(NativeHandle particlePointer);
    static const float* GetParticlePositionsAndColors(NativeHandle particlePointer);
    static const float* GetParticlesDetails(NativeHandle particlePointer, bool position, bool color, bool age,
                                            bool weight, bool velocity, bool userdata);
    static const int32_t* GetParticlesInShape(NativeHandle particleSystemPointer, NativeHandle shapePointer,
                                              float shapeX, float shapeY, float shapeRotation);
    static int32_t DestroyParticlesInShape(NativeHandle particleSystemPointer, NativeHandle shapePointer,
                                           float shapeX, float shapeY, float shapeRotation,
                                           bool callDestructionListener);
    static const float* GetParticleSystemBodyContacts(NativeHandle particleSystemPointer);
    static const int32_t* GetParticleSystemContacts(NativeHandle particleSystemPointer);
    static void SetAllParticleFlags(NativeHandle particleSystemPointer, int32_t flags);
    static void SetParticleFlagsUpToLimit(NativeHandle particleSystemPointer, int32_t flags,
                                          int32_t upToIndex);
    static int32_t GetStuckCandidateCount(NativeHandle particleSystemPointer);
    static void SetStuckThreshold(NativeHandle particleSystemPointer, int32_t iterations);
    static void SetAllParticleLifetimes(NativeHandle particleSystemPointer, float lifetime);
};

} // namespace Orbina::Physics
