/*
 * Reads both module targets from the app configuration at each call; a missing entry becomes an
 * empty text.
 */
#include "framework/addressable/AddressableConfig.h"

#include "foundation/app/info/AppConfig.h"

namespace Orbina::Modules::Addressable {

std::string AddressableConfig::ProjectTarget() {
    return App::AppConfig::App()->GetString("project_name").value_or("");
}

std::string AddressableConfig::ModuleTarget() {
    return App::AppConfig::App()->GetString("moduleName").value_or("");
}

} // namespace Orbina::Modules::Addressable
