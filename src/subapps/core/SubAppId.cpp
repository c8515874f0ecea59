#include "subapps/core/SubAppId.h"

#include <string>

#include "foundation/logging/LogManager.h"
#include "platform/runtime/PathComponent.h"

namespace Orbina::SubAppSys {

bool SubAppId::IsSafe(std::string_view id) {
    return Runtime::IsPlainPathComponent(id);
}

bool SubAppId::Check(std::string_view id, std::string_view operation) {
    if (IsSafe(id))
        return true;
    static const auto log = Log::LogManager::GetLogger("Orbina.SubAppSys.SubAppId");
    // Quoted with its length so that control characters and NULs in the id stay visible.
    std::string shown;
    for (char c : id)
        shown += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    log->WarnFormat("{0}: refusing the module id \"{1}\" ({2} bytes): not one plain folder name", operation,
                    shown, static_cast<std::int64_t>(id.size()));
    return false;
}

} // namespace Orbina::SubAppSys
