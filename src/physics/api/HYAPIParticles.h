#pragma once
// Binding of the native physics library's functions for single particles and selected particles (by index
// array).
// Each operation calls the C function of the same name, looked up on its first call (see HYNativeLibrary).
// Bools cross as 1 and 0; arrays are checked against their leading count before the call; a returned pointer
// is a result buffer that the library owns and keeps valid until the next call into it (HYNativeBuffers
// copies and decodes them).

#include <cstdint>
#include <span>

#include "physics/api/HYNativeTypes.h"

namespace Orbina::Physics {

class HYAPIParticles {
public:
    HYAPIParticles() = delete;

    static void CreateParticleInSystem(NativeHandle systemPointer, int32_t flags, float positionX,
                                       float positionY, float velocityX, float velocityY, int32_t r,
                                       int32_t g, int32_t b, int32_t a, float lifetime);
    static void ApplyForceToSelectedParticles(NativeHandle particleSystemPointer,
                                              std::span<const int32_t> indexArray, float forceX,
                                              float forceY);
    static void ApplyLinearImpulseToSelectedParticles(NativeHandle particleSystemPointer,
                                                      std::span<const int32_t> indexArray, float impulseX,
                                                      float impulseY);
    static const float* GetSelectedParticlesDetails(NativeHandle particlePointer,
                                                    std::span<const int32_t> indexArray, bool position,
                                                    bool color, bool age, bool weight, bool velocity,
                                                    bool userdata);
    static void SetSelectedParticleColor(NativeHandle particleSystemPointer,
                                         std::span<const int32_t> indexArray, int32_t r, int32_t g, int32_t b,
                                         int32_t a);
    static void SetSelectedParticleUserData(NativeHandle particleSystemPointer,
                                            std::span<const int32_t> indexArray, int32_t userData);
    static void SetSelectedParticleFlags(NativeHandle particleSystemPointer,
                                         std::span<const int32_t> indexArray, int32_t flags);
    static void DestroySelectedParticles(NativeHandle particleSystemPointer,
                                         std::span<const int32_t> indexArray);
    static void ExplodeSelectedParticles(NativeHandle particleSystemPointer,
                                         std::span<const int32_t> indexArray, float centreX, float centreY,
                                         float strength);
};

} // namespace Orbina::Physics
