#pragma once
// A view of the keys of a parent configuration under prefix + ".": the key k of the view is the
// parent's key prefix + "." + k. It stores nothing itself; reads, tests, writes and removals go to
// the parent. Views do not nest: a subset of a view is a view of the parent with the longer prefix.

#include <memory>
#include <string>

#include "foundation/app/config/ConfigurationBase.h"

namespace Orbina::Modules::Configurations {

class SubsetConfiguration : public ConfigurationBase {
public:
    SubsetConfiguration(std::string prefix, std::shared_ptr<ConfigurationBase> parent);

    const std::string& Prefix() const { return prefix; }

    std::shared_ptr<IConfiguration> Subset(const std::string& prefix) override;
    bool ContainsKey(const std::string& key) const override;
    using ConfigurationBase::GetKeys;
    std::vector<std::string> GetKeys() const override;
    using ConfigurationBase::GetProperty;
    Runtime::Boxed GetProperty(const std::string& key) const override;
    void AddProperty(const std::string& key, const Runtime::Boxed& value) override;
    void SetProperty(const std::string& key, const Runtime::Boxed& value) override;
    void RemoveProperty(const std::string& key) override;
    // Removes every key under the prefix from the parent.
    void Clear() override;
    std::string ClassName() const override { return "SubsetConfiguration"; }

private:
    // ArgumentNullException for an empty key.
    std::string ParentKey(const std::string& key) const;

    std::string prefix;
    std::shared_ptr<ConfigurationBase> parent;
};

} // namespace Orbina::Modules::Configurations
