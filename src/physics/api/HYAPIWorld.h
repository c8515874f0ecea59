#pragma once
// Binding of the native physics library's functions for the world: creation, stepping, end, sleeping and
// gravity.
// Each operation calls the C function of the same name, looked up on its first call (see HYNativeLibrary).
// Bools cross as 1 and 0; arrays are checked against their leading count before the call; a returned pointer
// is a result buffer that the library owns and keeps valid until the next call into it (HYNativeBuffers
// copies and decodes them).

#include <cstdint>

#include "physics/api/HYNativeTypes.h"

namespace Orbina::Physics {

class HYAPIWorld {
public:
    HYAPIWorld() = delete;

    static NativeHandle CreateWorld(float gravityX, float gravityY);
    static float StepWithParticleIterations(NativeHandle world, float timeStep, int32_t velocityIterations,
                                            int32_t positionIterations, int32_t particleIterations);
    static int32_t End(NativeHandle worldPointer);
    static bool GetAllowSleeping(NativeHandle world);
    static void SetAllowSleeping(NativeHandle world, bool allowSleep);
    static const float* GetWorldGravity(NativeHandle world);
    static void SetWorldGravity(NativeHandle world, float gravityX, float gravityY);
};

} // namespace Orbina::Physics
