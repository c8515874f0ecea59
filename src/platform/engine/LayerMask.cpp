/*
 * Keeps one table of 32 layer names shared by the whole process, so a rename shows up in later
 * lookups in both directions.
 */
#include "platform/engine/LayerMask.h"

#include <array>

#include "platform/runtime/Exceptions.h"

namespace Engine {

namespace {

std::array<std::string, 32>& Names() {
    // The six listed names fill slots 0 to 5; the other 26 start as empty strings.
    static std::array<std::string, 32> names = {"Default", "TransparentFX", "Ignore Raycast",
                                                "",        "Water",         "UI"};
    return names;
}

} // namespace

int LayerMask::NameToLayer(const std::string& name) {
    // Without this check an empty name would match the first unnamed slot, 3 in the initial table.
    if (name.empty()) {
        return -1;
    }
    auto& names = Names();
    // Renaming does not check for duplicates, so the lowest number wins.
    for (int i = 0; i < 32; ++i) {
        if (names[static_cast<std::size_t>(i)] == name) {
            return i;
        }
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer > 31) {
        return "";
    }
    return Names()[static_cast<std::size_t>(layer)];
}

void LayerMask::SetLayerName(int layer, const std::string& name) {
    if (layer < 0 || layer > 31) {
        throw Runtime::ArgumentOutOfRangeException("layer", "A layer number is between 0 and 31.");
    }
    Names()[static_cast<std::size_t>(layer)] = name;
}

} // namespace Engine
