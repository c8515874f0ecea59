#pragma once
// A preference set whose values live in the engine's player preferences, each under the set's
// name, "." and the key; the set's keys, joined with ",", under the key "_KEYS_". Values reach the
// player preferences at each setter; Save makes them durable. With an encryptor a value is the
// Base64 of the encrypted UTF-8 text.

#include <memory>
#include <string>
#include <vector>

#include "foundation/app/preferences/IEncryptor.h"
#include "foundation/app/preferences/ISerializer.h"
#include "foundation/app/preferences/Preferences.h"

namespace Orbina::Prefs {

class PlayerPrefsPreferences : public Preferences {
public:
    static constexpr const char* KEYS = "_KEYS_";

    PlayerPrefsPreferences(const std::string& name, std::shared_ptr<ISerializer> serializer,
                           std::shared_ptr<IEncryptor> encryptor);

    using Preferences::GetArray;
    using Preferences::GetObject;
    using Preferences::SetArray;
    using Preferences::SetObject;

    void Load() override;
    // FormatException or CryptographicException for a stored text that is not Base64 or does not
    // decrypt.
    Runtime::Boxed GetObject(const std::string& key, const Runtime::TypeInfo& type,
                             const Runtime::Boxed& defaultValue) override;
    // A null value is stored as an empty (or encrypted empty) text.
    void SetObject(const std::string& key, const Runtime::Boxed& value) override;
    std::optional<BoxedArray> GetArray(const std::string& key, const Runtime::TypeInfo& elementType,
                                       const std::optional<BoxedArray>& defaultValue) override;
    // A null or empty array is stored as an empty (or encrypted empty) text.
    void SetArray(const std::string& key, const std::optional<BoxedArray>& values) override;
    bool ContainsKey(const std::string& key) override;
    void Remove(const std::string& key) override;
    void RemoveAll() override;
    void Save() override;
    void Delete() override;

    // The keys in the order they were first written.
    const std::vector<std::string>& Keys() const { return keys; }

protected:
    virtual void LoadKeys();
    virtual void SaveKeys();
    // The player-preference key of a key: the set's name, ".", the key.
    std::string Key(const std::string& key) const { return Name() + "." + key; }

    std::shared_ptr<ISerializer> serializer;
    std::shared_ptr<IEncryptor> encryptor;
    std::vector<std::string> keys;

private:
    // The stored text, decrypted; nothing when the entry is absent or its text empty.
    std::optional<std::string> ReadText(const std::string& key) const;
    void WriteText(const std::string& key, const std::string& text);
};

} // namespace Orbina::Prefs
