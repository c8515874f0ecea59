#pragma once
// A serialisable reference to an addressable asset by its asset identifier (a GUID text). Scene
// and prefab descriptions and view variables carry it; loading through it is the store's job.

#include <string>

#include "platform/runtime/TypeRegistry.h"

namespace Engine::AddressableAssets {

class AssetReference {
public:
    AssetReference() = default;
    explicit AssetReference(std::string guid) : m_AssetGUID(std::move(guid)) {}
    virtual ~AssetReference() = default;

    const std::string& AssetGUID() const { return m_AssetGUID; }
    // True when the reference names an asset.
    bool RuntimeKeyIsValid() const { return !m_AssetGUID.empty(); }

private:
    ORBINA_TYPE_FRIEND(AssetReference);
    std::string m_AssetGUID;
};

ORBINA_TYPE(AssetReference, "Vireo.AddressableAssets.AssetReference", "Vireo.Addressables") {
    t.Constructor<std::string>();
    // The stored identifier under its serialised name, for access by name.
    t.Property<&AssetReference::AssetGUID>("m_AssetGUID", Runtime::MemberFlags::NonPublic);
    ORBINA_GETTER(AssetGUID);
    ORBINA_METHOD(RuntimeKeyIsValid);
}

} // namespace Engine::AddressableAssets
