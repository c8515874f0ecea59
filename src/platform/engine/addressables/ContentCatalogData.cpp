#include "platform/engine/addressables/ContentCatalogData.h"

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Json.h"

namespace Engine::AddressableAssets {

namespace Json = Runtime::Json;

namespace {

const Json::Value& Require(const Json::Value& obj, std::string_view key) {
    const auto* v = obj.Find(key);
    if (!v) {
        throw Runtime::FormatException("The catalog lacks \"" + std::string(key) + "\"");
    }
    return *v;
}

std::string OptionalString(const Json::Value& obj, std::string_view key) {
    const auto* v = obj.Find(key);
    return v && !v->IsNull() ? v->AsString(key) : std::string();
}

// A whole number of bytes; a negative, fractional or out-of-range number is a catalog error, so
// no value reaches the integer conversion that it cannot survive.
std::int64_t ByteCount(double value, std::string_view key) {
    constexpr double kBeyond = 9223372036854775808.0; // 2^63
    if (!(value >= 0 && value < kBeyond) || value != static_cast<double>(static_cast<std::int64_t>(value))) {
        throw Runtime::FormatException(std::string(key) +
                                       " must be a whole number of bytes from 0 to 2^63 - 1");
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

std::shared_ptr<ContentCatalogData> ContentCatalogData::FromJson(std::string_view json) {
    Json::Value root = Json::Parse(json);
    root.AsObject("the catalog");
    auto catalog = std::make_shared<ContentCatalogData>();
    catalog->LocatorId = OptionalString(root, "m_LocatorId");
    for (const auto& p : Require(root, "m_ResourceProviderData").AsArray("m_ResourceProviderData")) {
        p.AsObject("a provider entry");
        ObjectInitializationData data;
        data.Id = OptionalString(p, "m_Id");
        data.ObjectType = Require(p, "m_ObjectType").AsString("m_ObjectType");
        data.Data = OptionalString(p, "m_Data");
        catalog->ResourceProviderData.push_back(std::move(data));
    }
    for (const auto& id : Require(root, "m_InternalIds").AsArray("m_InternalIds")) {
        catalog->InternalIds.push_back(id.AsString("an internal id"));
    }
    for (const auto& e : Require(root, "m_Entries").AsArray("m_Entries")) {
        e.AsObject("an entry");
        Entry entry;
        for (const auto& k : Require(e, "m_Keys").AsArray("m_Keys")) {
            entry.Keys.push_back(k.AsString("a key"));
        }
        entry.InternalId = Require(e, "m_InternalId").AsInt("m_InternalId");
        entry.Provider = Require(e, "m_Provider").AsString("m_Provider");
        entry.ResourceType = Require(e, "m_ResourceType").AsString("m_ResourceType");
        if (const auto* deps = e.Find("m_Dependencies")) {
            for (const auto& d : deps->AsArray("m_Dependencies")) {
                entry.Dependencies.push_back(d.AsInt("a dependency"));
            }
        }
        if (const auto* data = e.Find("m_Data"); data && !data->IsNull()) {
            data->AsObject("m_Data");
            AssetBundleRequestOptions options;
            options.BundleName = OptionalString(*data, "m_BundleName");
            options.Hash = OptionalString(*data, "m_Hash");
            if (const auto* v = data->Find("m_Crc")) {
                double crc = v->AsNumber("m_Crc");
                if (crc < 0 || crc > 4294967295.0) {
                    throw Runtime::FormatException("m_Crc must be a 32-bit unsigned number");
                }
                options.Crc = static_cast<std::uint32_t>(crc);
            }
            if (const auto* v = data->Find("m_BundleSize")) {
                options.BundleSize = ByteCount(v->AsNumber("m_BundleSize"), "m_BundleSize");
            }
            if (const auto* v = data->Find("m_Timeout")) {
                options.Timeout = v->AsInt("m_Timeout");
            }
            if (const auto* v = data->Find("m_RetryCount")) {
                options.RetryCount = v->AsInt("m_RetryCount");
            }
            entry.Data = std::move(options);
        }
        catalog->Entries.push_back(std::move(entry));
    }
    return catalog;
}

std::string ContentCatalogData::ToJson() const {
    Json::Array providers;
    for (const auto& p : ResourceProviderData) {
        providers.push_back(Json::Object{{"m_Id", p.Id}, {"m_ObjectType", p.ObjectType}, {"m_Data", p.Data}});
    }
    Json::Array ids(InternalIds.begin(), InternalIds.end());
    Json::Array entries;
    for (const auto& e : Entries) {
        Json::Object o;
        o.emplace_back("m_Keys", Json::Array(e.Keys.begin(), e.Keys.end()));
        o.emplace_back("m_InternalId", e.InternalId);
        o.emplace_back("m_Provider", e.Provider);
        o.emplace_back("m_ResourceType", e.ResourceType);
        o.emplace_back("m_Dependencies", Json::Array(e.Dependencies.begin(), e.Dependencies.end()));
        if (e.Data) {
            o.emplace_back("m_Data", Json::Object{{"m_BundleName", e.Data->BundleName},
                                                  {"m_Hash", e.Data->Hash},
                                                  {"m_Crc", static_cast<double>(e.Data->Crc)},
                                                  {"m_BundleSize", static_cast<double>(e.Data->BundleSize)},
                                                  {"m_Timeout", e.Data->Timeout},
                                                  {"m_RetryCount", e.Data->RetryCount}});
        }
        entries.push_back(std::move(o));
    }
    Json::Object root{{"m_LocatorId", LocatorId},
                      {"m_ResourceProviderData", std::move(providers)},
                      {"m_InternalIds", std::move(ids)},
                      {"m_Entries", std::move(entries)}};
    return Json::Write(root, 1) + "\n";
}

std::shared_ptr<ResourceLocationMap> ContentCatalogData::CreateLocator(const std::string& locatorId) const {
    auto map = std::make_shared<ResourceLocationMap>(locatorId.empty() ? LocatorId : locatorId);
    std::vector<ResourceLocationPtr> made(Entries.size());
    std::vector<int> state(Entries.size(), 0); // 0 new, 1 being made, 2 made
    auto make = [&](auto& self, int index) -> ResourceLocationPtr {
        if (index < 0 || static_cast<std::size_t>(index) >= Entries.size()) {
            throw Runtime::FormatException("A catalog dependency names entry " + std::to_string(index) +
                                           ", which does not exist");
        }
        auto i = static_cast<std::size_t>(index);
        if (state[i] == 2) {
            return made[i];
        }
        if (state[i] == 1) {
            throw Runtime::FormatException("The catalog's dependencies form a cycle at entry " +
                                           std::to_string(index));
        }
        state[i] = 1;
        const auto& e = Entries[i];
        if (e.Keys.empty()) {
            throw Runtime::FormatException("Catalog entry " + std::to_string(index) + " has no keys");
        }
        if (e.InternalId < 0 || static_cast<std::size_t>(e.InternalId) >= InternalIds.size()) {
            throw Runtime::FormatException("Catalog entry " + std::to_string(index) + " names internal id " +
                                           std::to_string(e.InternalId) + ", which does not exist");
        }
        std::vector<ResourceLocationPtr> deps;
        for (int d : e.Dependencies) {
            deps.push_back(self(self, d));
        }
        std::shared_ptr<const AssetBundleRequestOptions> data;
        if (e.Data) {
            data = std::make_shared<const AssetBundleRequestOptions>(*e.Data);
        }
        made[i] = std::make_shared<const ResourceLocation>(
            InternalIds[static_cast<std::size_t>(e.InternalId)], e.Provider, e.Keys.front(), e.ResourceType,
            std::move(deps), std::move(data));
        state[i] = 2;
        return made[i];
    };
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        auto location = make(make, static_cast<int>(i));
        for (const auto& key : Entries[i].Keys) {
            map->Add(key, location);
        }
    }
    return map;
}

} // namespace Engine::AddressableAssets
