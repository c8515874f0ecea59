#pragma once
// What the dynamic loader reports when the physics library or one of its functions cannot be found.

#include "platform/runtime/Exceptions.h"

namespace Orbina::Physics {

using Runtime::SystemException;

ORBINA_RUNTIME_EXCEPTION(TypeLoadException, SystemException)
// The module itself could not be loaded.
ORBINA_RUNTIME_EXCEPTION(DllNotFoundException, TypeLoadException)
// The module was loaded but does not export the function asked for.
ORBINA_RUNTIME_EXCEPTION(EntryPointNotFoundException, TypeLoadException)

} // namespace Orbina::Physics
