#pragma once
// Layer numbers 0-31 and their names. The engine names 0 "Default", 1 "TransparentFX",
// 2 "Ignore Raycast", 4 "Water" and 5 "UI"; 3 and 6-31 are unnamed until a name is set.

#include <string>

namespace Engine {

struct LayerMask {
    int value = 0;

    // The layer of that name, or -1 when no layer has it (an empty name included).
    static int NameToLayer(const std::string& name);
    // The name of a layer, or "" for an unnamed layer or a number outside 0-31.
    static std::string LayerToName(int layer);
    // Names a layer ("" unnames it); a number outside 0-31 is an ArgumentOutOfRangeException.
    static void SetLayerName(int layer, const std::string& name);
    // The mask bit of a layer number, taken modulo 32 as a shift count is (33 gives layer 1's bit,
    // -1 layer 31's).
    static constexpr int LayerBit(int layer) {
        return static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u));
    }
};

} // namespace Engine
