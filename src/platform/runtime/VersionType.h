#pragma once
// The version-number type as the type registry knows it, so versions can be boxed, stored in
// configurations and told apart by serializers. Kept apart from Version.h so the value type stays
// free of the registry.

#include "platform/runtime/TypeRegistry.h"
#include "platform/runtime/Version.h"

namespace Runtime {
ORBINA_TYPE(Version, "System.Version", "orbina_runtime") {}
} // namespace Runtime
