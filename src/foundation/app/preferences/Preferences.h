#pragma once
// Preferences: small named sets of values kept on the device. A set is fetched by name (and cached
// for the life of the process), holds string keys with values of any type its serializer knows, and
// reaches storage as its storage class says (one encrypted file per set under "SaveData" by
// default, or the engine's player preferences). The registered factory decides the storage of sets
// made from then on. Main thread only.
//
//   auto prefs = Orbina::Prefs::Preferences::GetPreferences("_CACHE_/_CACHE_");
//   prefs->SetBool("IS_IGNORE_NATIVE_AD", true);
//   prefs->Save();
//
// A set name may hold folders ("a/b/name"); each part must be a plain path component (not empty,
// no "\" or NUL, not "." or ".."), or the file storage refuses the set with ArgumentException.
// Texts that may be absent are std::optional<std::string>.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/app/BoxedCast.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Prefs {

using BoxedArray = std::vector<Runtime::Boxed>;
class Preferences;

// Makes the sets of one storage kind.
class IFactory {
public:
    virtual ~IFactory() = default;
    virtual std::shared_ptr<Preferences> Create(const std::string& name) = 0;
};

class Preferences {
public:
    static constexpr const char* GLOBAL_NAME = "_GLOBAL_";
    static constexpr char ARRAY_SEPARATOR = '|';

    // The engine's persistent data folder followed by "/SaveData".
    static std::string RootPath();
    // The cached set of that name, or a new one from the current factory (loaded as it is made).
    // An empty name makes a set named "_GLOBAL_", cached under the empty name.
    static std::shared_ptr<Preferences> GetPreferences(const std::string& name);
    static std::shared_ptr<Preferences> GetGlobalPreferences() { return GetPreferences(GLOBAL_NAME); }
    // The factory for sets made from now on; null returns to the default factory (binary files
    // with the default serializer and encryptor). Cached sets keep their storage.
    static void Register(std::shared_ptr<IFactory> factory);
    static std::shared_ptr<IFactory> GetFactory();
    // Save on every cached set in cache order; the first error ends the loop and reaches the caller.
    static void SaveAll();
    // Delete on every cached set, then empties the cache.
    static void DeleteAll();
    // Deletes RootPath with everything in it; cached sets keep their contents in memory.
    static void DeleteSaveData();

    explicit Preferences(const std::string& name);
    virtual ~Preferences() = default;

    const std::string& Name() const { return name; }
    // An empty name becomes "_GLOBAL_".
    void SetName(const std::string& value);

    virtual void Load() = 0;
    // The value read as `type`; the default when the key is absent or its text empty.
    virtual Runtime::Boxed GetObject(const std::string& key, const Runtime::TypeInfo& type,
                                     const Runtime::Boxed& defaultValue) = 0;
    virtual void SetObject(const std::string& key, const Runtime::Boxed& value) = 0;
    // Element texts are joined with "|"; an empty piece reads as null.
    virtual std::optional<BoxedArray> GetArray(const std::string& key, const Runtime::TypeInfo& elementType,
                                               const std::optional<BoxedArray>& defaultValue) = 0;
    virtual void SetArray(const std::string& key, const std::optional<BoxedArray>& values) = 0;
    virtual bool ContainsKey(const std::string& key) = 0;
    virtual void Remove(const std::string& key) = 0;
    virtual void RemoveAll() = 0;
    virtual void Save() = 0;
    virtual void Delete() = 0;

    Runtime::Boxed GetObject(const std::string& key, const Runtime::TypeInfo& type) {
        return GetObject(key, type, Runtime::Boxed());
    }
    std::optional<BoxedArray> GetArray(const std::string& key, const Runtime::TypeInfo& elementType) {
        return GetArray(key, elementType, std::nullopt);
    }

    // Typed forms. T is a primitive, std::optional<std::string>, Runtime::Version, a registered
    // record, ...; the value read must be a T.
    template <class T>
    T GetObject(const std::string& key, const T& defaultValue = T{}) {
        return App::detail::CastTo<T>(GetObject(key, Runtime::TypeOf<T>(), Runtime::Box(defaultValue)));
    }
    template <class T>
    void SetObject(const std::string& key, const T& value) {
        SetObject(key, Runtime::Box(value));
    }
    template <class T>
    std::optional<std::vector<T>> GetArray(const std::string& key,
                                           const std::optional<std::vector<T>>& defaultValue = std::nullopt) {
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
    void SetArray(const std::string& key, const std::optional<std::vector<T>>& values) {
        if (!values) {
            SetArray(key, std::optional<BoxedArray>());
            return;
        }
        BoxedArray items;
        items.reserve(values->size());
        for (const auto& value : *values)
            items.push_back(Runtime::Box(value));
        SetArray(key, std::optional<BoxedArray>(std::move(items)));
    }

    std::optional<std::string> GetString(const std::string& key,
                                         const std::optional<std::string>& defaultValue = std::nullopt) {
        return GetObject<std::optional<std::string>>(key, defaultValue);
    }
    void SetString(const std::string& key, const std::optional<std::string>& value) { SetObject(key, value); }
    float GetFloat(const std::string& key, float defaultValue = 0.0f) {
        return GetObject<float>(key, defaultValue);
    }
    void SetFloat(const std::string& key, float value) { SetObject(key, value); }
    double GetDouble(const std::string& key, double defaultValue = 0.0) {
        return GetObject<double>(key, defaultValue);
    }
    void SetDouble(const std::string& key, double value) { SetObject(key, value); }
    bool GetBool(const std::string& key, bool defaultValue = false) {
        return GetObject<bool>(key, defaultValue);
    }
    void SetBool(const std::string& key, bool value) { SetObject(key, value); }
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) {
        return GetObject<std::int32_t>(key, defaultValue);
    }
    void SetInt(const std::string& key, std::int32_t value) { SetObject(key, value); }
    std::int64_t GetLong(const std::string& key, std::int64_t defaultValue = 0) {
        return GetObject<std::int64_t>(key, defaultValue);
    }
    void SetLong(const std::string& key, std::int64_t value) { SetObject(key, value); }

private:
    std::string name;
};

} // namespace Orbina::Prefs
