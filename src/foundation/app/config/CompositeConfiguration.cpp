/*
 * Layers several configurations behind one interface. A lookup walks the list from the front, and
 * the first configuration holding the key answers. Writes go only to the in-memory one at index 0,
 * so its values hide the same key further back. The others are shared with their owners, so
 * changes made there show up in later lookups.
 */
#include "foundation/app/config/CompositeConfiguration.h"

#include <algorithm>
#include <unordered_set>

namespace Orbina::Modules::Configurations {

CompositeConfiguration::CompositeConfiguration()
    : memoryConfiguration(std::make_shared<MemoryConfiguration>()) {
    configurations.push_back(memoryConfiguration);
}

CompositeConfiguration::CompositeConfiguration(const std::vector<std::shared_ptr<IConfiguration>>& given)
    : CompositeConfiguration() {
    // Each one is inserted ahead of those before it, so the last given wins among them.
    for (const auto& configuration : given)
        AddConfiguration(configuration);
}

void CompositeConfiguration::AddConfiguration(const std::shared_ptr<IConfiguration>& configuration) {
    // Compared by pointer; adding one again leaves it at its old place.
    if (!configuration ||
        std::find(configurations.begin(), configurations.end(), configuration) != configurations.end())
        return;
    // Adding A, then B gives memory, B, A: B hides A, and memory hides both.
    configurations.insert(configurations.begin() + 1, configuration);
}

void CompositeConfiguration::RemoveConfiguration(const std::shared_ptr<IConfiguration>& configuration) {
    // Index 0 must stay the memory configuration, as insertion at begin() + 1 relies on it.
    if (configuration == memoryConfiguration)
        return;
    auto it = std::find(configurations.begin(), configurations.end(), configuration);
    if (it != configurations.end())
        configurations.erase(it);
}

std::shared_ptr<IConfiguration> CompositeConfiguration::GetFirstConfiguration(const std::string& key) const {
    for (const auto& configuration : configurations) {
        if (configuration && configuration->ContainsKey(key))
            return configuration;
    }
    return nullptr;
}

std::shared_ptr<IConfiguration> CompositeConfiguration::GetConfiguration(int index) const {
    if (index < 0 || index >= static_cast<int>(configurations.size()))
        return nullptr;
    return configurations[static_cast<size_t>(index)];
}

bool CompositeConfiguration::IsEmpty() const {
    return std::all_of(configurations.begin(), configurations.end(),
                       [](const auto& c) { return !c || c->IsEmpty(); });
}

bool CompositeConfiguration::ContainsKey(const std::string& key) const {
    return GetFirstConfiguration(key) != nullptr;
}

std::vector<std::string> CompositeConfiguration::GetKeys() const {
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    for (const auto& configuration : configurations) {
        if (!configuration)
            continue;
        for (auto& key : configuration->GetKeys()) {
            // The set takes its copy before the key is moved out; a key held twice keeps its first
            // position.
            if (seen.insert(key).second)
                keys.push_back(std::move(key));
        }
    }
    return keys;
}

Runtime::Boxed CompositeConfiguration::GetProperty(const std::string& key) const {
    // The search stops at the first holder, even if its value is null.
    if (auto configuration = GetFirstConfiguration(key))
        return configuration->GetProperty(key);
    return Runtime::Boxed();
}

void CompositeConfiguration::AddProperty(const std::string& key, const Runtime::Boxed& value) {
    memoryConfiguration->AddProperty(key, value);
}

void CompositeConfiguration::SetProperty(const std::string& key, const Runtime::Boxed& value) {
    memoryConfiguration->SetProperty(key, value);
}

void CompositeConfiguration::RemoveProperty(const std::string& key) {
    // This can uncover a value: with 1 in memory and 2 in another configuration, the key then
    // reads 2.
    memoryConfiguration->RemoveProperty(key);
}

void CompositeConfiguration::Clear() {
    memoryConfiguration->Clear();
    // The other configurations are dropped from the list, their contents untouched.
    configurations.assign(1, memoryConfiguration);
}

} // namespace Orbina::Modules::Configurations
