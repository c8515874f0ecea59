/*
 * Packs the material's switches into one integer by giving each its own bit, so spring (8) with
 * elastic (16) yields 24.
 */
#include "physics/components/HYParticleMaterial.h"

namespace Orbina::Physics {

std::int32_t HYParticleMaterial::GetInt() const {
    std::int32_t flags = 0;
    if (zombie)
        flags |= 2;
    if (wall)
        flags |= 4;
    if (spring)
        flags |= 8;
    if (elastic)
        flags |= 16;
    if (viscous)
        flags |= 32;
    if (powder)
        flags |= 64;
    if (tensile)
        flags |= 128;
    if (colorMixing)
        flags |= 256;
    // No setting here yields 512, so these values cannot be replaced by a running shift.
    if (barrier)
        flags |= 1024;
    if (staticPressure)
        flags |= 2048;
    if (reactive)
        flags |= 4096;
    if (repulsive)
        flags |= 8192;
    if (fixtureContactListener)
        flags |= 16384;
    if (particleContactListener)
        flags |= 32768;
    return flags;
}

} // namespace Orbina::Physics
