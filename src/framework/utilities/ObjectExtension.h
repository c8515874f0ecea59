#pragma once
// Extension operations on engine objects that scripts call.

#include <memory>

#include "platform/engine/Object.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework {

class ObjectExtension {
public:
    ObjectExtension() = delete;
    // True when the object is missing or has been destroyed.
    static bool IsNull(const std::shared_ptr<Engine::Object>& obj) { return !obj || obj->IsDestroyed(); }
};

ORBINA_TYPE(ObjectExtension, "Orbina.Framework.ObjectExtension", "orbina_framework_utilities") {
    t.Method<&ObjectExtension::IsNull>("IsNull", Runtime::MemberFlags::Static);
}

} // namespace Orbina::Framework
