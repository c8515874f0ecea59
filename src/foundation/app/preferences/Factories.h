#pragma once
// The factories of preference sets. A factory always has a serializer and an encryptor: a missing
// one becomes a new DefaultSerializer or a DefaultEncryptor with the default key and IV (set the
// encryptor to null afterwards for plain storage).

#include <memory>
#include <string>

#include "foundation/app/preferences/IEncryptor.h"
#include "foundation/app/preferences/ISerializer.h"
#include "foundation/app/preferences/Preferences.h"

namespace Orbina::Prefs {

class AbstractFactory : public IFactory {
public:
    explicit AbstractFactory(std::shared_ptr<ISerializer> serializer = nullptr,
                             std::shared_ptr<IEncryptor> encryptor = nullptr);

    const std::shared_ptr<IEncryptor>& Encryptor() const { return encryptor; }
    void SetEncryptor(std::shared_ptr<IEncryptor> value) { encryptor = std::move(value); }
    const std::shared_ptr<ISerializer>& Serializer() const { return serializer; }
    void SetSerializer(std::shared_ptr<ISerializer> value) { serializer = std::move(value); }

protected:
    std::shared_ptr<IEncryptor> encryptor;
    std::shared_ptr<ISerializer> serializer;
};

// Sets stored as one file each under Preferences::RootPath().
class BinaryFilePreferencesFactory : public AbstractFactory {
public:
    using AbstractFactory::AbstractFactory;
    std::string root() const { return Preferences::RootPath(); }
    std::shared_ptr<Preferences> Create(const std::string& name) override;
};

// Sets stored in the engine's player preferences.
class PlayerPrefsPreferencesFactory : public AbstractFactory {
public:
    using AbstractFactory::AbstractFactory;
    std::shared_ptr<Preferences> Create(const std::string& name) override;
};

} // namespace Orbina::Prefs
