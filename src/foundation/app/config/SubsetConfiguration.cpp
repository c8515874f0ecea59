/*
 * Each operation on the view turns its key into the parent's longer key and forwards the call, so
 * changes made through either side are seen by both. Listing goes the other way and cuts the
 * prefix off again.
 */
#include "foundation/app/config/SubsetConfiguration.h"

namespace Orbina::Modules::Configurations {

SubsetConfiguration::SubsetConfiguration(std::string prefix_, std::shared_ptr<ConfigurationBase> parent_)
    : prefix(std::move(prefix_)), parent(std::move(parent_)) {}

// Single-key operations pass through here, so an empty key throws even in ContainsKey instead of
// giving false.
std::string SubsetConfiguration::ParentKey(const std::string& key) const {
    if (key.empty())
        throw Runtime::ArgumentNullException("key");
    return prefix + KEY_DELIMITER + key;
}

std::shared_ptr<IConfiguration> SubsetConfiguration::Subset(const std::string& sub) {
    if (sub.empty())
        throw Runtime::ArgumentException("the prefix is null or empty", "prefix");
    // Asks the parent directly, so lookups in the result do not pass through this view.
    return parent->Subset(prefix + KEY_DELIMITER + sub);
}

bool SubsetConfiguration::ContainsKey(const std::string& key) const {
    return parent->ContainsKey(ParentKey(key));
}

std::vector<std::string> SubsetConfiguration::GetKeys() const {
    // Prefix length plus one for the delimiter: with "application" head is 12, and
    // "application.name" becomes "name".
    const size_t head = prefix.size() + 1;
    std::vector<std::string> keys;
    for (const auto& key : parent->GetKeys(prefix))
        keys.push_back(key.substr(head));
    return keys;
}

Runtime::Boxed SubsetConfiguration::GetProperty(const std::string& key) const {
    return parent->GetProperty(ParentKey(key));
}

void SubsetConfiguration::AddProperty(const std::string& key, const Runtime::Boxed& value) {
    parent->AddProperty(ParentKey(key), value);
}

void SubsetConfiguration::SetProperty(const std::string& key, const Runtime::Boxed& value) {
    parent->SetProperty(ParentKey(key), value);
}

void SubsetConfiguration::RemoveProperty(const std::string& key) {
    parent->RemoveProperty(ParentKey(key));
}

void SubsetConfiguration::Clear() {
    // GetKeys returns a separate vector, so removing entries from the parent does not disturb this
    // loop.
    for (const auto& key : GetKeys())
        RemoveProperty(key);
}

} // namespace Orbina::Modules::Configurations
