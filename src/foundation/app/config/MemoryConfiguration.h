#pragma once
// Configurations over one owned, case-sensitive map in insertion order: MemoryConfiguration holds
// any values; PropertiesConfiguration is filled from properties text (its values are texts).

#include <string>
#include <string_view>
#include <vector>

#include "foundation/app/config/ConfigurationBase.h"
#include "platform/runtime/BoxedDictionary.h"

namespace Orbina::Modules::Configurations {

// The map-backed part both share.
class DictionaryConfiguration : public ConfigurationBase {
public:
    using ConfigurationBase::ConfigurationBase;

    bool IsEmpty() const override { return dict.empty(); }
    bool ContainsKey(const std::string& key) const override { return dict.ContainsKey(key); }
    using ConfigurationBase::GetKeys;
    std::vector<std::string> GetKeys() const override;
    using ConfigurationBase::GetProperty;
    Runtime::Boxed GetProperty(const std::string& key) const override;
    // AlreadyExistsException (the key as message) when the key is present.
    void AddProperty(const std::string& key, const Runtime::Boxed& value) override;
    void SetProperty(const std::string& key, const Runtime::Boxed& value) override;
    void RemoveProperty(const std::string& key) override { dict.Remove(key); }
    void Clear() override { dict.Clear(); }

protected:
    Runtime::BoxedDictionary dict;
};

class MemoryConfiguration : public DictionaryConfiguration {
public:
    MemoryConfiguration() = default;
    // A copy of every entry of the map.
    explicit MemoryConfiguration(const Runtime::BoxedDictionary& entries);
    std::string ClassName() const override { return "MemoryConfiguration"; }
};

class PropertiesConfiguration : public DictionaryConfiguration {
public:
    // Parses the text (see Load); its errors reach the caller.
    explicit PropertiesConfiguration(std::string_view text);
    std::string ClassName() const override { return "PropertiesConfiguration"; }

protected:
    // Lines of "key = value", trimmed; empty lines and lines starting with "#" or "//" are skipped.
    // FormatException "This line is not formatted correctly.line:<line>" for a line without "="
    // or with "=" first or last; AlreadyExistsException "This key already exists.line:<line>" for a
    // repeated key. Further "=" and any "#" belong to the value; keys are case-sensitive.
    void Load(std::string_view text);
};

} // namespace Orbina::Modules::Configurations
