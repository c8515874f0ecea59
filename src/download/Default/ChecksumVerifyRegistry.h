#pragma once
// The registry of checksum verifier kinds by lower-cased name. A kind is a registered type that
// implements IChecksumVerifier and has a public constructor without arguments; every request
// makes a new instance.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "download/Default/ChecksumVerifiers.h"
#include "download/Default/IChecksumVerifier.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::DownLoad::Default {

class ChecksumVerifyRegistry {
public:
    ChecksumVerifyRegistry() = delete;

    // Fails for a missing name (argument-missing "type"), a name already registered without
    // `overwrite` ("已经有相同type的ChecksumVerifier"), a type that is no verifier or has no public
    // constructor without arguments (not-supported errors naming the type). A failure after an
    // overwrite removed the old registration leaves the name unregistered.
    static void Register(const std::optional<std::string>& type, const Runtime::TypeInfo* verifierType,
                         bool overwrite);
    template <class T>
    static void Register(const std::optional<std::string>& type, bool overwrite) {
        Register(type, &Runtime::TypeOf<T>(), overwrite);
    }
    // Registers T unless the name is taken: the module's start-up keeps a kind someone registered
    // before it.
    template <class T>
    static void RegisterIfAbsent(const std::string& type) {
        if (!IsRegistered(type)) {
            Register<T>(type, false);
        }
    }
    static bool IsRegistered(const std::string& type);

    // A new verifier of the kind, or null for a missing name or an unknown kind.
    static std::shared_ptr<IChecksumVerifier> GetVerifier(const std::optional<std::string>& type);

    static void Purge();

private:
    static std::map<std::string, const Runtime::TypeInfo*>& _registry();
};

} // namespace Orbina::DownLoad::Default
