/*
 * Serves one shared font object for both accepted names, which must match exactly, including case.
 */
#include "platform/engine/Font.h"

#include "platform/engine/Debug.h"

namespace Engine {

std::shared_ptr<Font> Resources::GetBuiltinFont(const std::string& name) {
    static const std::shared_ptr<Font> arial = std::make_shared<Font>("Arial");
    if (name == "Arial.ttf" || name == "LegacyRuntime.ttf") {
        return arial;
    }
    Debug::LogError("There is no built-in font \"" + name + "\".");
    return nullptr;
}

} // namespace Engine
