#pragma once
// Binding of the native physics library's functions for releasing shapes and result buffers.
// Each operation calls the C function of the same name, looked up on its first call (see HYNativeLibrary).
// Bools cross as 1 and 0; arrays are checked against their leading count before the call; a returned pointer
// is a result buffer that the library owns and keeps valid until the next call into it (HYNativeBuffers
// copies and decodes them).

#include <cstdint>

#include "physics/api/HYNativeTypes.h"

namespace Orbina::Physics {

class HYAPIUtility {
public:
    HYAPIUtility() = delete;

    static int32_t ReleaseShape(NativeHandle shape);
    static int32_t ReleaseFloatArray(const float* floatArray);
    static int32_t ReleaseIntArray(const int32_t* intArray);
};

} // namespace Orbina::Physics
