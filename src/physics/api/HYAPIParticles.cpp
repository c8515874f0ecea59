/*
 * Creates single particles and acts on chosen ones by forwarding to the native LiquidFun library.
 * Apart from creation, the methods share one pattern: a system handle, an index array that passes
 * through HYNativeValues::IndexArray, then the values to apply. The indices come from queries on
 * the same system and should be used before the world steps again, since particles can move to
 * other indices then.
 */
#include "physics/api/HYAPIParticles.h"

#include "liquidfundll.h"
#include "physics/api/HYNativeLibrary.h"
#include "physics/api/HYNativeValues.h"

namespace Orbina::Physics {

namespace {

// Each name must match the C function exactly, and the methods below call it with an underscore
// added.
ORBINA_NATIVE_FUNCTION(CreateParticleInSystem);
ORBINA_NATIVE_FUNCTION(ApplyForceToSelectedParticles);
ORBINA_NATIVE_FUNCTION(ApplyLinearImpulseToSelectedParticles);
ORBINA_NATIVE_FUNCTION(GetSelectedParticlesDetails);
ORBINA_NATIVE_FUNCTION(SetSelectedParticleColor);
ORBINA_NATIVE_FUNCTION(SetSelectedParticleUserData);
ORBINA_NATIVE_FUNCTION(SetSelectedParticleFlags);
ORBINA_NATIVE_FUNCTION(DestroySelectedParticles);
ORBINA_NATIVE_FUNCTION(ExplodeSelectedParticles);

} // namespace

// Returns nothing, so the caller does not learn the new particle's index. LiquidFun stores a
// colour channel in one byte, so r, g, b and a should lie between 0 and 255.
void HYAPIParticles::CreateParticleInSystem(NativeHandle systemPointer, int32_t flags, float positionX,
                                            float positionY, float velocityX, float velocityY, int32_t r,
                                            int32_t g, int32_t b, int32_t a, float lifetime) {
    CreateParticleInSystem_(systemPointer, flags, positionX, positionY, velocityX, velocityY, r, g, b, a,
                            lifetime);
}

// The array's first element is the number of indices after it: {3, 4, 7, 9} selects particles 4, 7
// and 9. An empty span has no room for that count, so selecting nothing takes {0}.
void HYAPIParticles::ApplyForceToSelectedParticles(NativeHandle particleSystemPointer,
                                                   std::span<const int32_t> indexArray, float forceX,
                                                   float forceY) {
    // The native call gets no separate length, so a wrong count would make it read past the array;
    // the check runs before the library is entered.
    ApplyForceToSelectedParticles_(particleSystemPointer,
                                   HYNativeValues::IndexArray(indexArray, "indexArray"), forceX, forceY);
}

// An impulse changes velocity immediately. A force is used up by the next step and has to be
// applied again to keep pushing.
void HYAPIParticles::ApplyLinearImpulseToSelectedParticles(NativeHandle particleSystemPointer,
                                                           std::span<const int32_t> indexArray,
                                                           float impulseX, float impulseY) {
    ApplyLinearImpulseToSelectedParticles_(
        particleSystemPointer, HYNativeValues::IndexArray(indexArray, "indexArray"), impulseX, impulseY);
}

// Takes the same six switches as the details call for a whole system, and the buffer must again be
// decoded with the switches used here.
const float* HYAPIParticles::GetSelectedParticlesDetails(NativeHandle particlePointer,
                                                         std::span<const int32_t> indexArray, bool position,
                                                         bool color, bool age, bool weight, bool velocity,
                                                         bool userdata) {
    return GetSelectedParticlesDetails_(particlePointer, HYNativeValues::IndexArray(indexArray, "indexArray"),
                                        HYNativeValues::ToNative(position), HYNativeValues::ToNative(color),
                                        HYNativeValues::ToNative(age), HYNativeValues::ToNative(weight),
                                        HYNativeValues::ToNative(velocity),
                                        HYNativeValues::ToNative(userdata));
}

void HYAPIParticles::SetSelectedParticleColor(NativeHandle particleSystemPointer,
                                              std::span<const int32_t> indexArray, int32_t r, int32_t g,
                                              int32_t b, int32_t a) {
    SetSelectedParticleColor_(particleSystemPointer, HYNativeValues::IndexArray(indexArray, "indexArray"), r,
                              g, b, a);
}

// The number set here can be read back through GetSelectedParticlesDetails with userdata switched
// on.
void HYAPIParticles::SetSelectedParticleUserData(NativeHandle particleSystemPointer,
                                                 std::span<const int32_t> indexArray, int32_t userData) {
    SetSelectedParticleUserData_(particleSystemPointer, HYNativeValues::IndexArray(indexArray, "indexArray"),
                                 userData);
}

void HYAPIParticles::SetSelectedParticleFlags(NativeHandle particleSystemPointer,
                                              std::span<const int32_t> indexArray, int32_t flags) {
    SetSelectedParticleFlags_(particleSystemPointer, HYNativeValues::IndexArray(indexArray, "indexArray"),
                              flags);
}

// LiquidFun removes the particles in the next step and closes the gaps: after destroying particle
// 2, the former particle 3 can be found at 2. Indices kept from before are then wrong.
void HYAPIParticles::DestroySelectedParticles(NativeHandle particleSystemPointer,
                                              std::span<const int32_t> indexArray) {
    DestroySelectedParticles_(particleSystemPointer, HYNativeValues::IndexArray(indexArray, "indexArray"));
}

// The centre is a point in world coordinates, like the particle positions, and need not be the
// position of a selected particle.
void HYAPIParticles::ExplodeSelectedParticles(NativeHandle particleSystemPointer,
                                              std::span<const int32_t> indexArray, float centreX,
                                              float centreY, float strength) {
    ExplodeSelectedParticles_(particleSystemPointer, HYNativeValues::IndexArray(indexArray, "indexArray"),
                              centreX, centreY, strength);
}

} // namespace Orbina::Physics
