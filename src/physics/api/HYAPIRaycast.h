#pragma once
// Binding of the native physics library's functions for ray casts through a world.
// Each operation calls the C function of the same name, looked up on its first call (see HYNativeLibrary).
// Bools cross as 1 and 0; arrays are checked against their leading count before the call; a returned pointer
// is a result buffer that the library owns and keeps valid until the next call into it (HYNativeBuffers
// copies and decodes them).

#include <cstdint>

#include "physics/api/HYNativeTypes.h"

namespace Orbina::Physics {

class HYAPIRaycast {
public:
    HYAPIRaycast() = delete;

    static const float* RaycastWorld(NativeHandle world, float x1, float y1, float x2, float y2, int32_t mode,
                                     bool shouldQueryParticleSystem);
};

} // namespace Orbina::Physics
