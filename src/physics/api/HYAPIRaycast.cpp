/*
 * Forwards a ray cast to the native library, turning only the bool into its native form; the raw
 * result must be decoded, for instance by HYNativeBuffers::ReadRaycast, before the next native
 * call.
 */
#include "physics/api/HYAPIRaycast.h"

#include "liquidfundll.h"
#include "physics/api/HYNativeLibrary.h"
#include "physics/api/HYNativeValues.h"

namespace Orbina::Physics {

namespace {

ORBINA_NATIVE_FUNCTION(RaycastWorld);

} // namespace

const float* HYAPIRaycast::RaycastWorld(NativeHandle world, float x1, float y1, float x2, float y2,
                                        int32_t mode, bool shouldQueryParticleSystem) {
    return RaycastWorld_(world, x1, y1, x2, y2, mode, HYNativeValues::ToNative(shouldQueryParticleSystem));
}

} // namespace Orbina::Physics
