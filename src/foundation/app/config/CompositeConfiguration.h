#pragma once
// CompositeConfiguration: several configurations searched in list order over one writable
// in-memory layer, which is always first. A configuration added later is searched before those
// added earlier (it goes right after the memory layer). Writes and removals act on the memory
// layer only: SetProperty overrides a lower value for later reads, and RemoveProperty of a key
// that a lower configuration holds does not hide it.

#include <memory>
#include <vector>

#include "foundation/app/config/ConfigurationBase.h"
#include "foundation/app/config/MemoryConfiguration.h"

namespace Orbina::Modules::Configurations {

class CompositeConfiguration : public ConfigurationBase {
public:
    CompositeConfiguration();
    // Adds each non-null configuration in order.
    explicit CompositeConfiguration(const std::vector<std::shared_ptr<IConfiguration>>& configurations);

    // Does nothing for null or for a configuration already listed.
    void AddConfiguration(const std::shared_ptr<IConfiguration>& configuration);
    // Removes it unless it is the memory layer.
    void RemoveConfiguration(const std::shared_ptr<IConfiguration>& configuration);
    // The first configuration in list order that holds the key, or null.
    std::shared_ptr<IConfiguration> GetFirstConfiguration(const std::string& key) const;
    // The entry at the index, or null outside the list.
    std::shared_ptr<IConfiguration> GetConfiguration(int index) const;
    const std::shared_ptr<MemoryConfiguration>& getMemoryConfiguration() const { return memoryConfiguration; }
    // The memory layer counts.
    int getNumberOfConfigurations() const { return static_cast<int>(configurations.size()); }

    bool IsEmpty() const override;
    bool ContainsKey(const std::string& key) const override;
    using ConfigurationBase::GetKeys;
    // Every key once, collected in list order.
    std::vector<std::string> GetKeys() const override;
    using ConfigurationBase::GetProperty;
    Runtime::Boxed GetProperty(const std::string& key) const override;
    void AddProperty(const std::string& key, const Runtime::Boxed& value) override;
    void SetProperty(const std::string& key, const Runtime::Boxed& value) override;
    void RemoveProperty(const std::string& key) override;
    // Clears the memory layer and removes every other configuration.
    void Clear() override;
    std::string ClassName() const override { return "CompositeConfiguration"; }

private:
    std::vector<std::shared_ptr<IConfiguration>> configurations;
    std::shared_ptr<MemoryConfiguration> memoryConfiguration;
};

} // namespace Orbina::Modules::Configurations
