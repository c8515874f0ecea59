#pragma once
// Where a Lua-bound behaviour's script comes from: a text asset, or a dotted module name that
// `require` resolves. Only the member that the type uses survives storing and loading (Clear).

#include <memory>
#include <string>

#include "platform/engine/ISerializationCallbackReceiver.h"
#include "platform/engine/TextAsset.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Lunexs::Views {

enum class ScriptReferenceType { TextAsset = 0, Filename = 1 };

class ScriptReference : public Engine::ISerializationCallbackReceiver {
public:
    std::shared_ptr<Engine::TextAsset> text;
    std::string filename;
    std::string path;
    ScriptReferenceType type = ScriptReferenceType::Filename;

    const std::shared_ptr<Engine::TextAsset>& Text() const { return text; }
    const std::string& Filename() const { return filename; }
    void SetFilename(std::string value) { filename = std::move(value); }
    const std::string& Path() const { return path; }
    ScriptReferenceType Type() const { return type; }

    // Drops the member the type does not use: the text asset of a Filename reference, the file
    // name of a TextAsset reference.
    void Clear();

    // Storing and loading keep only the member the type uses.
    void OnBeforeSerialize() override { Clear(); }
    void OnAfterDeserialize() override { Clear(); }
};

ORBINA_TYPE(ScriptReferenceType, "Orbina.Framework.Lunexs.Views.ScriptReferenceType",
            "orbina_framework_behaviours") {
    ORBINA_ENUM_VALUE(TextAsset);
    ORBINA_ENUM_VALUE(Filename);
}

ORBINA_TYPE(ScriptReference, "Orbina.Framework.Lunexs.Views.ScriptReference", "orbina_framework_behaviours") {
    t.Implements<Engine::ISerializationCallbackReceiver>();
    ORBINA_FIELD(text);
    ORBINA_FIELD(filename);
    ORBINA_FIELD(path);
    ORBINA_FIELD(type);
    t.Property<&ScriptReference::Text>("Text");
    t.Property<&ScriptReference::Filename, &ScriptReference::SetFilename>("Filename");
    t.Property<&ScriptReference::Path>("Path");
    t.Property<&ScriptReference::Type>("Type");
    ORBINA_METHOD(Clear);
}

} // namespace Orbina::Framework::Lunexs::Views
