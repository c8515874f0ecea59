/*
 * Passes shapes and result arrays back to the native library for release, handing on its int32
 * result unchanged.
 */
#include "physics/api/HYAPIUtility.h"

#include "liquidfundll.h"
#include "physics/api/HYNativeLibrary.h"

namespace Orbina::Physics {

namespace {

ORBINA_NATIVE_FUNCTION(ReleaseShape);
ORBINA_NATIVE_FUNCTION(ReleaseFloatArray);
ORBINA_NATIVE_FUNCTION(ReleaseIntArray);

} // namespace

int32_t HYAPIUtility::ReleaseShape(NativeHandle shape) {
    return ReleaseShape_(shape);
}

// The cast only matches the native signature; after release, the caller must not read the array
// again.
int32_t HYAPIUtility::ReleaseFloatArray(const float* floatArray) {
    return ReleaseFloatArray_(const_cast<float*>(floatArray));
}

int32_t HYAPIUtility::ReleaseIntArray(const int32_t* intArray) {
    return ReleaseIntArray_(const_cast<int32_t*>(intArray));
}

} // namespace Orbina::Physics
