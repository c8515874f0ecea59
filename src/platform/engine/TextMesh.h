#pragma once
// A text shown in the scene: its string and colour (the headless engine keeps them; it draws no
// glyphs).

#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

class TextMesh : public Component {
public:
    std::string text;
    Color color = Color::white;
};

ORBINA_TYPE(TextMesh, "Vireo.TextMesh", "Vireo.CoreModule") {
    t.Base<Object>();
    ORBINA_FIELD(text);
    ORBINA_FIELD(color);
}

} // namespace Engine
