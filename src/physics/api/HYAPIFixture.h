#pragma once
// Binding of the native physics library's functions for fixtures: attaching shapes to bodies, collision
// filters and material values.
// Each operation calls the C function of the same name, looked up on its first call (see HYNativeLibrary).
// Bools cross as 1 and 0; arrays are checked against their leading count before the call; a returned pointer
// is a result buffer that the library owns and keeps valid until the next call into it (HYNativeBuffers
// copies and decodes them).

#include <cstdint>

#include "physics/api/HYNativeTypes.h"

namespace Orbina::Physics {

class HYAPIFixture {
public:
    HYAPIFixture() = delete;

    static NativeHandle AddFixture(NativeHandle bodyPointer, int32_t shapeType, NativeHandle shapePointer,
                                   float density, float friction, float restitution, bool isSensor,
                                   int32_t userData);
    static void SetFixtureFilterData(NativeHandle fixture, int16_t groupIndex, uint16_t categoryBits,
                                     uint16_t maskBits);
    static void DeleteFixture(NativeHandle bodyPointer, NativeHandle fixturePointer);
    static const float* GetFixtureInfo(NativeHandle fixture);
    static int32_t GetFixtureUserData(NativeHandle fixture);
    static int16_t GetFixtureGroupIndex(NativeHandle fixture);
    static uint16_t GetFixtureCategoryBits(NativeHandle fixture);
    static uint16_t GetFixtureMaskBits(NativeHandle fixture);
    static bool TestPoint(NativeHandle fixture, float x, float y);
    static void SetFixtureIsSensor(NativeHandle fixture, bool isSensor);
    static bool GetFixtureIsSensor(NativeHandle fixture);
    static void SetFixtureDensity(NativeHandle fixture, float density);
    static float GetFixtureDensity(NativeHandle fixture);
    static void SetFixtureFriction(NativeHandle fixture, float friction);
    static float GetFixtureFriction(NativeHandle fixture);
    static void SetFixtureRestitution(NativeHandle fixture, float restitution);
    static float GetFixtureRestitution(NativeHandle fixture);
};

} // namespace Orbina::Physics
