#pragma once
// The keys of the running sub-app shared across the system. The launcher sets CurrentModuleKey
// before the first launch, the module switch on every switch; the Lua host, the scene start-up
// code and the sub-app Lua file loaders read it.

#include <string>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::SubAppSys {

class SubAppInfo {
public:
    SubAppInfo() = delete;

    // Id of the running sub-app; empty at start.
    static inline std::string CurrentModuleKey;
};

ORBINA_TYPE(SubAppInfo, "Orbina.Modules.SubAppSys.SubAppInfo", "orbina_subapps_core") {
    t.Field<&SubAppInfo::CurrentModuleKey>("CurrentModuleKey");
}

} // namespace Orbina::Modules::SubAppSys
