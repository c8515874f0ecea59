/*
 * Maps lower-cased names to runtime type descriptions and makes verifiers from them on demand.
 * Register checks a type before storing it, so GetVerifier can create and cast an instance without
 * checking again. Registrations stay in one static map until they are replaced or purged.
 */
#include "download/Default/ChecksumVerifyRegistry.h"

#include <algorithm>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Text.h"

namespace Orbina::DownLoad::Default {

namespace {
// Empty text counts as blank as well, since all_of is true for an empty range.
bool IsBlank(const std::optional<std::string>& text) {
    return !text ||
           std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}
// Taking unsigned char keeps bytes above 0x7F from reaching tolower as negative values, which is
// undefined. Spaces are kept, so a name with a leading space is a different key.
std::string Lower(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}
} // namespace

std::map<std::string, const Runtime::TypeInfo*>& ChecksumVerifyRegistry::_registry() {
    // Built on first use, so a registration made during static initialisation still finds a
    // constructed map.
    static std::map<std::string, const Runtime::TypeInfo*> registry;
    return registry;
}

void ChecksumVerifyRegistry::Register(const std::optional<std::string>& type,
                                      const Runtime::TypeInfo* verifierType, bool overwrite) {
    if (IsBlank(type)) {
        throw Runtime::ArgumentNullException("type");
    }
    const std::string name = Lower(*type);
    auto& registry = _registry();
    if (registry.count(name) != 0) {
        if (!overwrite) {
            throw Runtime::InvalidOperationException("已经有相同type的ChecksumVerifier");
        }
        registry.erase(name);
    }
    if (!verifierType) {
        throw Runtime::ArgumentNullException("verifierType");
    }
    if (!verifierType->IsAssignableTo(Runtime::TypeOf<IChecksumVerifier>())) {
        throw Runtime::NotSupportedException("verifierType: " + verifierType->FullName() +
                                             " 必须实现IChecksumVerifier才行");
    }
    // GetVerifier has no arguments to hand to a constructor, so a type it could not create is
    // turned away here.
    if (verifierType->IsAbstract() || verifierType->DefaultConstructor() == nullptr) {
        throw Runtime::NotSupportedException("verifierType: " + verifierType->FullName() +
                                             " 缺少一个公开无参的构造函数");
    }
    registry[name] = verifierType;
}

bool ChecksumVerifyRegistry::IsRegistered(const std::string& type) {
    return _registry().count(Lower(type)) != 0;
}

std::shared_ptr<IChecksumVerifier>
ChecksumVerifyRegistry::GetVerifier(const std::optional<std::string>& type) {
    if (IsBlank(type)) {
        return nullptr;
    }
    auto& registry = _registry();
    auto it = registry.find(Lower(*type));
    if (it == registry.end()) {
        return nullptr;
    }
    return it->second->CreateInstance().As<IChecksumVerifier>();
}

void ChecksumVerifyRegistry::Purge() {
    _registry().clear();
}

} // namespace Orbina::DownLoad::Default
