/*
 * Forwards fixture calls to the native library, one native call per method, with no fixture state
 * kept on this side. AddFixture returns the handle that the other methods take, and DeleteFixture
 * ends its use, so callers must drop the handle after that. Numbers and handles pass through
 * unchanged, while bools go through HYNativeValues in both directions.
 */
#include "physics/api/HYAPIFixture.h"

#include "liquidfundll.h"
#include "physics/api/HYNativeLibrary.h"
#include "physics/api/HYNativeValues.h"

namespace Orbina::Physics {

namespace {

// The names with a trailing underscore called below come from these entries, and the unnamed
// namespace keeps them private to this source file.
ORBINA_NATIVE_FUNCTION(AddFixture);
ORBINA_NATIVE_FUNCTION(SetFixtureFilterData);
ORBINA_NATIVE_FUNCTION(DeleteFixture);
ORBINA_NATIVE_FUNCTION(GetFixtureInfo);
ORBINA_NATIVE_FUNCTION(GetFixtureUserData);
ORBINA_NATIVE_FUNCTION(GetFixtureGroupIndex);
ORBINA_NATIVE_FUNCTION(GetFixtureCategoryBits);
ORBINA_NATIVE_FUNCTION(GetFixtureMaskBits);
ORBINA_NATIVE_FUNCTION(TestPoint);
ORBINA_NATIVE_FUNCTION(SetFixtureIsSensor);
ORBINA_NATIVE_FUNCTION(GetFixtureIsSensor);
ORBINA_NATIVE_FUNCTION(SetFixtureDensity);
ORBINA_NATIVE_FUNCTION(GetFixtureDensity);
ORBINA_NATIVE_FUNCTION(SetFixtureFriction);
ORBINA_NATIVE_FUNCTION(GetFixtureFriction);
ORBINA_NATIVE_FUNCTION(SetFixtureRestitution);
ORBINA_NATIVE_FUNCTION(GetFixtureRestitution);

} // namespace

NativeHandle HYAPIFixture::AddFixture(NativeHandle bodyPointer, int32_t shapeType, NativeHandle shapePointer,
                                      float density, float friction, float restitution, bool isSensor,
                                      int32_t userData) {
    return AddFixture_(bodyPointer, shapeType, shapePointer, density, friction, restitution,
                       HYNativeValues::ToNative(isSensor), userData);
}

// LiquidFun weighs the filters of both fixtures: an equal, nonzero group index decides by its
// sign, otherwise each category must appear in the other's mask. Category 2 with mask 4 meets
// category 4 with mask 2, since 4 & 4 and 2 & 2 are both nonzero.
void HYAPIFixture::SetFixtureFilterData(NativeHandle fixture, int16_t groupIndex, uint16_t categoryBits,
                                        uint16_t maskBits) {
    SetFixtureFilterData_(fixture, groupIndex, categoryBits, maskBits);
}

void HYAPIFixture::DeleteFixture(NativeHandle bodyPointer, NativeHandle fixturePointer) {
    DeleteFixture_(bodyPointer, fixturePointer);
}

const float* HYAPIFixture::GetFixtureInfo(NativeHandle fixture) {
    return GetFixtureInfo_(fixture);
}

int32_t HYAPIFixture::GetFixtureUserData(NativeHandle fixture) {
    return GetFixtureUserData_(fixture);
}

int16_t HYAPIFixture::GetFixtureGroupIndex(NativeHandle fixture) {
    return GetFixtureGroupIndex_(fixture);
}

uint16_t HYAPIFixture::GetFixtureCategoryBits(NativeHandle fixture) {
    return GetFixtureCategoryBits_(fixture);
}

uint16_t HYAPIFixture::GetFixtureMaskBits(NativeHandle fixture) {
    return GetFixtureMaskBits_(fixture);
}

bool HYAPIFixture::TestPoint(NativeHandle fixture, float x, float y) {
    return HYNativeValues::FromNative(TestPoint_(fixture, x, y));
}

void HYAPIFixture::SetFixtureIsSensor(NativeHandle fixture, bool isSensor) {
    SetFixtureIsSensor_(fixture, HYNativeValues::ToNative(isSensor));
}

bool HYAPIFixture::GetFixtureIsSensor(NativeHandle fixture) {
    return HYNativeValues::FromNative(GetFixtureIsSensor_(fixture));
}

// In LiquidFun a new density reaches the body's mass only once the mass data is recomputed; this
// method makes no separate call for that.
void HYAPIFixture::SetFixtureDensity(NativeHandle fixture, float density) {
    SetFixtureDensity_(fixture, density);
}

float HYAPIFixture::GetFixtureDensity(NativeHandle fixture) {
    return GetFixtureDensity_(fixture);
}

// LiquidFun mixes friction when a contact is created, so contacts that already exist keep their
// old value.
void HYAPIFixture::SetFixtureFriction(NativeHandle fixture, float friction) {
    SetFixtureFriction_(fixture, friction);
}

float HYAPIFixture::GetFixtureFriction(NativeHandle fixture) {
    return GetFixtureFriction_(fixture);
}

void HYAPIFixture::SetFixtureRestitution(NativeHandle fixture, float restitution) {
    SetFixtureRestitution_(fixture, restitution);
}

float HYAPIFixture::GetFixtureRestitution(NativeHandle fixture) {
    return GetFixtureRestitution_(fixture);
}

} // namespace Orbina::Physics
