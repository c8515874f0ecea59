#pragma once
// The attributes a vertex can carry, numbered as meshes and sprites number their channels.

#include "platform/engine/EngineTypes.h"

namespace Engine {

enum class VertexAttribute {
    Position = 0,
    Normal = 1,
    Tangent = 2,
    Color = 3,
    TexCoord0 = 4,
    TexCoord1 = 5,
    TexCoord2 = 6,
    TexCoord3 = 7,
    TexCoord4 = 8,
    TexCoord5 = 9,
    TexCoord6 = 10,
    TexCoord7 = 11,
    BlendWeight = 12,
    BlendIndices = 13,
};

// Whether the number names one of the attributes above.
constexpr bool IsVertexAttribute(int value) {
    return value >= static_cast<int>(VertexAttribute::Position) &&
           value <= static_cast<int>(VertexAttribute::BlendIndices);
}

ORBINA_TYPE(VertexAttribute, "Vireo.Rendering.VertexAttribute", "Vireo.CoreModule") {
    ORBINA_ENUM_VALUE(Position);
    ORBINA_ENUM_VALUE(Normal);
    ORBINA_ENUM_VALUE(Tangent);
    ORBINA_ENUM_VALUE(Color);
    ORBINA_ENUM_VALUE(TexCoord0);
    ORBINA_ENUM_VALUE(TexCoord1);
    ORBINA_ENUM_VALUE(TexCoord2);
    ORBINA_ENUM_VALUE(TexCoord3);
    ORBINA_ENUM_VALUE(TexCoord4);
    ORBINA_ENUM_VALUE(TexCoord5);
    ORBINA_ENUM_VALUE(TexCoord6);
    ORBINA_ENUM_VALUE(TexCoord7);
    ORBINA_ENUM_VALUE(BlendWeight);
    ORBINA_ENUM_VALUE(BlendIndices);
}

} // namespace Engine
