#pragma once
// What the dynamic loader reports when the physics library or one of its functions cannot be found.

#include "platform/runtime/Exceptions.h"

namespace Orbina::Physics {

using Runtime::SystemException;

ORBINA_EXCEPTION(TypeLoadException, SystemException, "System.TypeLoadException")
// The module itself could not be loaded.
ORBINA_EXCEPTION(DllNotFoundException, TypeLoadException, "System.DllNotFoundException")
// The module was loaded but does not export the function asked for.
ORBINA_EXCEPTION(EntryPointNotFoundException, TypeLoadException, "System.EntryPointNotFoundException")

} // namespace Orbina::Physics
