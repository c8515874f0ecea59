#pragma once
// IConfiguration: string-keyed configuration values with typed getters.
//
// Stored values are boxed objects (a properties file stores texts); typed getters convert them
// through the configuration's type converters (see ConfigurationBase::ConvertTo). A getter without
// a default uses: false, 0, null, the minimum date, version 1.0.0, T's empty value, an empty array.
//
// Strings that may be absent are std::optional<std::string>: GetString of an absent key is
// std::nullopt. Key listings are snapshots in the configuration's own order.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/app/BoxedCast.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/TypeRegistry.h"
#include "platform/runtime/Version.h"
#include "platform/runtime/VersionType.h"

namespace Orbina::Modules::Configurations {

using BoxedArray = std::vector<Runtime::Boxed>;

class IConfiguration {
public:
    virtual ~IConfiguration() = default;

    // A view of the keys under prefix + "."; ArgumentException for an empty prefix.
    virtual std::shared_ptr<IConfiguration> Subset(const std::string& prefix) = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool ContainsKey(const std::string& key) const = 0;
    // The keys that begin with prefix + ".", as they are (the prefix is not removed).
    virtual std::vector<std::string> GetKeys(const std::string& prefix) const = 0;
    virtual std::vector<std::string> GetKeys() const = 0;

    // The stored value, or null when the key is absent.
    virtual Runtime::Boxed GetProperty(const std::string& key) const = 0;
    // The value converted to `type`, or the default when the key is absent. Conversion errors
    // reach the caller.
    virtual Runtime::Boxed GetProperty(const std::string& key, const Runtime::TypeInfo& type,
                                       const Runtime::Boxed& defaultValue) const = 0;
    // The value read as an array of `elementType` (a text split at ","; an array converted element
    // by element), or the default when the key is absent or its text empty. Elements that fail to
    // convert become the element type's empty value; an unsupported element type fails the call.
    virtual std::optional<BoxedArray> GetArray(const std::string& key, const Runtime::TypeInfo& elementType,
                                               const std::optional<BoxedArray>& defaultValue) const = 0;
    BoxedArray GetArray(const std::string& key, const Runtime::TypeInfo& elementType) const {
        return GetArray(key, elementType, BoxedArray{}).value_or(BoxedArray{});
    }

    virtual void AddProperty(const std::string& key, const Runtime::Boxed& value) = 0;
    virtual void SetProperty(const std::string& key, const Runtime::Boxed& value) = 0;
    virtual void RemoveProperty(const std::string& key) = 0;
    virtual void Clear() = 0;

    // The short class name, "{ ", a line break, "  key = value" per key with a line break, "}".
    virtual std::string ToString() const = 0;

    // Typed reads. T is the C++ type of the result: std::optional<std::string> for texts that may
    // be absent, a registered value type, a primitive. The converted value must be a T exactly
    // (InvalidCastException otherwise).
    template <class T>
    T GetObject(const std::string& key, const T& defaultValue) const {
        if (GetProperty(key).IsNull())
            return defaultValue;
        return App::detail::CastTo<T>(GetProperty(key, Runtime::TypeOf<T>(), Runtime::Boxed()));
    }
    template <class T>
    T GetObject(const std::string& key) const {
        return GetObject<T>(key, T{});
    }
    // Arrays of T; a stored array of T is returned as it is.
    template <class T>
    std::vector<T> GetArray(const std::string& key, const std::vector<T>& defaultValue) const {
        if constexpr (!App::detail::IsOptional<T>::value) {
            const Runtime::Boxed raw = GetProperty(key);
            if (const auto* same = raw.TryGet<std::vector<T>>())
                return *same;
        }
        std::optional<BoxedArray> items = GetArray(key, Runtime::TypeOf<T>(), std::nullopt);
        if (!items)
            return defaultValue;
        std::vector<T> out;
        out.reserve(items->size());
        for (const auto& item : *items)
            out.push_back(App::detail::ElementOrDefault<T>(item));
        return out;
    }
    template <class T>
    std::vector<T> GetArray(const std::string& key) const {
        return GetArray<T>(key, std::vector<T>{});
    }

    bool GetBoolean(const std::string& key) const { return GetObject<bool>(key, false); }
    bool GetBoolean(const std::string& key, bool defaultValue) const {
        return GetObject<bool>(key, defaultValue);
    }
    float GetFloat(const std::string& key) const { return GetObject<float>(key, 0.0f); }
    float GetFloat(const std::string& key, float defaultValue) const {
        return GetObject<float>(key, defaultValue);
    }
    double GetDouble(const std::string& key) const { return GetObject<double>(key, 0.0); }
    double GetDouble(const std::string& key, double defaultValue) const {
        return GetObject<double>(key, defaultValue);
    }
    std::int16_t GetShort(const std::string& key) const { return GetObject<std::int16_t>(key, 0); }
    std::int16_t GetShort(const std::string& key, std::int16_t defaultValue) const {
        return GetObject<std::int16_t>(key, defaultValue);
    }
    std::int32_t GetInt(const std::string& key) const { return GetObject<std::int32_t>(key, 0); }
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) const {
        return GetObject<std::int32_t>(key, defaultValue);
    }
    std::int64_t GetLong(const std::string& key) const { return GetObject<std::int64_t>(key, 0); }
    std::int64_t GetLong(const std::string& key, std::int64_t defaultValue) const {
        return GetObject<std::int64_t>(key, defaultValue);
    }
    std::optional<std::string> GetString(const std::string& key) const {
        return GetObject<std::optional<std::string>>(key, std::nullopt);
    }
    std::optional<std::string> GetString(const std::string& key,
                                         const std::optional<std::string>& defaultValue) const {
        return GetObject<std::optional<std::string>>(key, defaultValue);
    }
    // GetString formatted as a composite format with the arguments; null for an absent key.
    std::optional<std::string> GetFormattedString(const std::string& key,
                                                  std::span<const Runtime::Boxed> args) const;
    Runtime::DateTime GetDateTime(const std::string& key) const {
        return GetObject<Runtime::DateTime>(key, Runtime::DateTime::MinValue());
    }
    Runtime::DateTime GetDateTime(const std::string& key, const Runtime::DateTime& defaultValue) const {
        return GetObject<Runtime::DateTime>(key, defaultValue);
    }
    Runtime::Version GetVersion(const std::string& key) const {
        return GetVersion(key, Runtime::Version(1, 0, 0));
    }
    Runtime::Version GetVersion(const std::string& key, const Runtime::Version& defaultValue) const {
        return GetObject<Runtime::Version>(key, defaultValue);
    }
};

} // namespace Orbina::Modules::Configurations
