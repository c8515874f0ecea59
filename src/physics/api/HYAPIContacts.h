#pragma once
// Binding of the native physics library's functions for the contact listener of a world and the contacts of
// each step.
// Each operation calls the C function of the same name, looked up on its first call (see HYNativeLibrary).
// Bools cross as 1 and 0; arrays are checked against their leading count before the call; a returned pointer
// is a result buffer that the library owns and keeps valid until the next call into it (HYNativeBuffers
// copies and decodes them).

#include <cstdint>

#include "physics/api/HYNativeTypes.h"

namespace Orbina::Physics {

class HYAPIContacts {
public:
    HYAPIContacts() = delete;

    static NativeHandle SetContactListener(NativeHandle world);
    static const float* UpdateContactListener(NativeHandle contactListener);
};

} // namespace Orbina::Physics
