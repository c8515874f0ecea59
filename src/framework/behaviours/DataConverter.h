#pragma once
// The codec of view variables: each value kind to bytes (numbers little-endian, floats IEEE 754
// single precision) and the bytes to standard Base64 text with padding. Decoders never fail: an
// empty text, text that is not Base64 or too few bytes give the kind's default; extra bytes are
// ignored.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/EngineTypes.h"
#include "platform/engine/addressables/AssetReference.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Lunexs::Views {

class DataConverter {
public:
    DataConverter() = delete;
    using AssetReference = Engine::AddressableAssets::AssetReference;

    static std::string GetString(bool value);
    static std::string GetString(std::int32_t value);
    static std::string GetString(float value);
    // A missing text encodes as the empty text.
    static std::string GetString(const std::optional<std::string>& value);
    static std::string GetString(const Engine::Color& value);
    static std::string GetString(const Engine::Vector2& value);
    static std::string GetString(const Engine::Vector3& value);
    static std::string GetString(const Engine::Vector4& value);
    static std::string GetString(const Engine::Rect& value);
    // The reference's asset identifier as read by name ("m_AssetGUID"); empty without one.
    static std::string GetString(const std::shared_ptr<AssetReference>& value);

    static bool ToBoolean(const std::string& text);
    static std::int32_t ToInt32(const std::string& text);
    static float ToSingle(const std::string& text);
    static std::string ToString(const std::string& text);
    // White (1, 1, 1, 1) by default.
    static Engine::Color ToColor(const std::string& text);
    static Engine::Vector2 ToVector2(const std::string& text);
    static Engine::Vector3 ToVector3(const std::string& text);
    static Engine::Vector4 ToVector4(const std::string& text);
    static Engine::Rect ToRect(const std::string& text);
    // A new reference: empty by default, else to the decoded text as its asset identifier.
    static std::shared_ptr<AssetReference> ToAssetReference(const std::string& text);
};

ORBINA_TYPE(DataConverter, "Orbina.Framework.Lunexs.Views.DataConverter", "orbina_framework_behaviours") {
    using D = DataConverter;
    using S = Runtime::MemberFlags;
    // Lua numbers pick the integer or the float form by their own kind.
    t.Method<static_cast<std::string (*)(bool)>(&D::GetString)>("GetString", S::Static);
    t.Method<static_cast<std::string (*)(std::int32_t)>(&D::GetString)>("GetString", S::Static);
    t.Method<static_cast<std::string (*)(float)>(&D::GetString)>("GetString", S::Static);
    t.Method<static_cast<std::string (*)(const std::optional<std::string>&)>(&D::GetString)>("GetString",
                                                                                             S::Static);
    t.Method<static_cast<std::string (*)(const Engine::Color&)>(&D::GetString)>("GetString", S::Static);
    t.Method<static_cast<std::string (*)(const Engine::Vector2&)>(&D::GetString)>("GetString", S::Static);
    t.Method<static_cast<std::string (*)(const Engine::Vector3&)>(&D::GetString)>("GetString", S::Static);
    t.Method<static_cast<std::string (*)(const Engine::Vector4&)>(&D::GetString)>("GetString", S::Static);
    t.Method<static_cast<std::string (*)(const Engine::Rect&)>(&D::GetString)>("GetString", S::Static);
    t.Method<static_cast<std::string (*)(const std::shared_ptr<D::AssetReference>&)>(&D::GetString)>(
        "GetString", S::Static);
    t.Method<&D::ToBoolean>("ToBoolean", S::Static);
    t.Method<&D::ToInt32>("ToInt32", S::Static);
    t.Method<&D::ToSingle>("ToSingle", S::Static);
    t.Method<&D::ToString>("ToString", S::Static);
    t.Method<&D::ToColor>("ToColor", S::Static);
    t.Method<&D::ToVector2>("ToVector2", S::Static);
    t.Method<&D::ToVector3>("ToVector3", S::Static);
    t.Method<&D::ToVector4>("ToVector4", S::Static);
    t.Method<&D::ToRect>("ToRect", S::Static);
    t.Method<&D::ToAssetReference>("ToAssetReference", S::Static);
}

} // namespace Orbina::Framework::Lunexs::Views
