/*
 * Passes contact calls straight to the native library: SetContactListener comes first, because the
 * handle it returns is what UpdateContactListener needs to fetch contact data.
 */
#include "physics/api/HYAPIContacts.h"

#include "liquidfundll.h"
#include "physics/api/HYNativeLibrary.h"

namespace Orbina::Physics {

namespace {

ORBINA_NATIVE_FUNCTION(SetContactListener);
ORBINA_NATIVE_FUNCTION(UpdateContactListener);

} // namespace

NativeHandle HYAPIContacts::SetContactListener(NativeHandle world) {
    return SetContactListener_(world);
}

const float* HYAPIContacts::UpdateContactListener(NativeHandle contactListener) {
    return UpdateContactListener_(contactListener);
}

} // namespace Orbina::Physics
