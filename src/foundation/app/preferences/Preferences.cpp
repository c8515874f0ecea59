/*
 * Hands out preference sets by name from one process-wide registry that holds the cache and the
 * current factory. GetPreferences returns the cached set or asks the factory for a new one, and
 * the factory passes its serializer and encryptor to each set it makes. SaveAll and DeleteAll walk
 * the cached sets, while DeleteSaveData works on the folder alone.
 */
#include "foundation/app/preferences/Preferences.h"

#include <filesystem>
#include <system_error>

#include "foundation/app/preferences/BinaryFilePreferences.h"
#include "foundation/app/preferences/DefaultEncryptor.h"
#include "foundation/app/preferences/DefaultSerializer.h"
#include "foundation/app/preferences/Factories.h"
#include "foundation/app/preferences/PlayerPrefsPreferences.h"
#include "platform/engine/Application.h"
#include "platform/runtime/BoxedDictionary.h"

namespace Orbina::Prefs {

namespace {

struct Registry {
    Runtime::OrderedDictionary<std::string, std::shared_ptr<Preferences>> cache;
    // Made with the registry on its first use, and its DefaultEncryptor copies the default key and
    // vector at that moment. SetDefaultKey and SetDefaultIV must therefore run earlier to affect
    // this factory.
    std::shared_ptr<IFactory> _defaultFactory = std::make_shared<BinaryFilePreferencesFactory>();
    std::shared_ptr<IFactory> _factory;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

Preferences::Preferences(const std::string& name_) {
    SetName(name_);
}

void Preferences::SetName(const std::string& value) {
    // Only the name changes here; a cached set stays under the name it was fetched by.
    name = value.empty() ? std::string(GLOBAL_NAME) : value;
}

std::string Preferences::RootPath() {
    return Engine::Application::PersistentDataPath() + "/SaveData";
}

std::shared_ptr<Preferences> Preferences::GetPreferences(const std::string& name) {
    Registry& registry = TheRegistry();
    std::shared_ptr<Preferences> set;
    if (registry.cache.TryGetValue(name, set))
        return set;
    // The set is cached only after Create returns, so a failed creation leaves no entry and the
    // next call tries again.
    set = GetFactory()->Create(name);
    registry.cache[name] = set;
    return set;
}

void Preferences::Register(std::shared_ptr<IFactory> factory) {
    TheRegistry()._factory = std::move(factory);
}

std::shared_ptr<IFactory> Preferences::GetFactory() {
    Registry& registry = TheRegistry();
    return registry._factory ? registry._factory : registry._defaultFactory;
}

void Preferences::SaveAll() {
    // A snapshot, so a Save that fetches another set does not disturb the walk.
    std::vector<std::shared_ptr<Preferences>> sets;
    for (const auto& [key, set] : TheRegistry().cache)
        sets.push_back(set);
    for (const auto& set : sets)
        set->Save();
}

void Preferences::DeleteAll() {
    std::vector<std::shared_ptr<Preferences>> sets;
    for (const auto& [key, set] : TheRegistry().cache)
        sets.push_back(set);
    for (const auto& set : sets)
        set->Delete();
    // Cleared last: if a Delete throws, the sets stay cached.
    TheRegistry().cache.Clear();
}

void Preferences::DeleteSaveData() {
    const std::filesystem::path root = RootPath();
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and is removed. A missing folder is no error.
    if (!std::filesystem::exists(std::filesystem::symlink_status(root, ec)))
        return;
    std::filesystem::remove_all(root, ec);
    if (ec)
        throw Runtime::IOException("The save data folder could not be deleted: " + ec.message());
}

// Sets made by one factory share these two objects; replacing either on the factory reaches only
// sets created afterwards.
AbstractFactory::AbstractFactory(std::shared_ptr<ISerializer> serializer_,
                                 std::shared_ptr<IEncryptor> encryptor_)
    : encryptor(encryptor_ ? std::move(encryptor_) : std::make_shared<DefaultEncryptor>()),
      serializer(serializer_ ? std::move(serializer_) : std::make_shared<DefaultSerializer>()) {}

std::shared_ptr<Preferences> BinaryFilePreferencesFactory::Create(const std::string& name) {
    return std::make_shared<BinaryFilePreferences>(name, serializer, encryptor, root());
}

std::shared_ptr<Preferences> PlayerPrefsPreferencesFactory::Create(const std::string& name) {
    return std::make_shared<PlayerPrefsPreferences>(name, serializer, encryptor);
}

} // namespace Orbina::Prefs
