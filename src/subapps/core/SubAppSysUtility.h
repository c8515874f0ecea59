#pragma once
// Host questions of the sub-app system.

#include <cstdint>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::SubAppSys {

class SubAppSysUtility {
public:
    SubAppSysUtility() = delete;
    // The child's age as the host reports it for the analytics events ("util/getAge4Umeng"); -1
    // when the command fails or answers without data.
    static std::int32_t GetAge4Umeng();
};

ORBINA_TYPE(SubAppSysUtility, "Orbina.SubAppSys.SubAppSysUtility", "orbina_subapps_core") {
    ORBINA_METHOD(GetAge4Umeng);
}

} // namespace Orbina::SubAppSys
