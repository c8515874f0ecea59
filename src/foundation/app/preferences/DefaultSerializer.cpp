/*
 * Converts values to text and back by offering them to a list of type encoders until one succeeds.
 * Serialize and Deserialize both walk a copy of the list from Snapshot; an encoder that declines
 * or throws hands over to the next, and running out of encoders ends in NotSupportedException.
 * Adding and removing change the list under the same lock.
 */
#include "foundation/app/preferences/DefaultSerializer.h"

#include <algorithm>

#include "platform/runtime/Format.h"

namespace Orbina::Prefs {

DefaultSerializer::DefaultSerializer() {
    AddTypeEncoder(std::make_shared<PrimitiveTypeEncoder>());
    AddTypeEncoder(std::make_shared<VersionTypeEncoder>());
    AddTypeEncoder(std::make_shared<JsonTypeEncoder>());
}

void DefaultSerializer::AddTypeEncoder(const std::shared_ptr<ITypeEncoder>& encoder) {
    std::lock_guard guard(_lock);
    if (!encoder || std::find(encoders.begin(), encoders.end(), encoder) != encoders.end())
        return;
    encoders.push_back(encoder);
    // The stable sort keeps encoders of equal priority in the order they were added. With the
    // built-in priorities 1000, 999 and -1000, a new encoder of priority 0 lands between the
    // version and JSON encoders. Priorities are read only here, so a later SetPriority moves
    // nothing until another encoder is added.
    std::stable_sort(encoders.begin(), encoders.end(),
                     [](const auto& a, const auto& b) { return a->Priority() > b->Priority(); });
}

void DefaultSerializer::RemoveTypeEncoder(const std::shared_ptr<ITypeEncoder>& encoder) {
    std::lock_guard guard(_lock);
    auto it = std::find(encoders.begin(), encoders.end(), encoder);
    if (it != encoders.end())
        encoders.erase(it);
}

std::vector<std::shared_ptr<ITypeEncoder>> DefaultSerializer::Snapshot() {
    std::lock_guard guard(_lock);
    return encoders;
}

Runtime::Boxed DefaultSerializer::Deserialize(std::string_view input, const Runtime::TypeInfo& type) {
    std::lock_guard guard(_lock);
    // The copy holds shared ownership, so an encoder removed during the walk stays alive until it
    // ends.
    for (const auto& encoder : Snapshot()) {
        try {
            if (encoder->IsSupport(type))
                return encoder->Decode(type, input);
        } catch (...) {
            // The next encoder may do better.
        }
    }
    throw Runtime::NotSupportedException(
        Runtime::Format("This value \"{0}\" cannot be converted to the type \"{1}\"", input, type.Name()));
}

std::string DefaultSerializer::Serialize(const Runtime::Boxed& value) {
    std::lock_guard guard(_lock);
    if (!value.IsNull()) {
        const Runtime::TypeInfo& type = value.Type();
        for (const auto& encoder : Snapshot()) {
            try {
                if (encoder->IsSupport(type))
                    return encoder->Encode(value);
            } catch (...) {
                // The next encoder may do better.
            }
        }
    }
    throw Runtime::NotSupportedException(
        Runtime::Format("Unsupported type, this value \"{0}\" cannot be serialized", value));
}

} // namespace Orbina::Prefs
