#pragma once
// A font, known by name only: the headless engine lays out no glyphs. The built-in resources hold
// the engine's own font "Arial.ttf".

#include <memory>
#include <string>

#include "platform/engine/Object.h"

namespace Engine {

class Font : public Object {
public:
    explicit Font(std::string name) { SetName(std::move(name)); }
};

class Resources {
public:
    Resources() = delete;
    // The built-in font of that name ("Arial.ttf"; "LegacyRuntime.ttf" names the same font), or
    // null with an error logged for any other name.
    static std::shared_ptr<Font> GetBuiltinFont(const std::string& name);
};

ORBINA_TYPE(Font, "Vireo.Font", "Vireo.TextRenderingModule") {
    t.Base<Object>();
}

} // namespace Engine
