#pragma once
// The serializer of the store: a primitive, a version and a JSON encoder, asked highest priority
// first; an encoder that fails (in IsSupport, Encode or Decode) is passed over. Each conversion
// runs under the serializer's lock, so conversions through one serializer never overlap. The lock
// is re-entrant and a conversion walks the list as it was when it began, so an encoder may convert
// its parts through the same serializer, or add and remove encoders, from inside a conversion.

#include <memory>
#include <mutex>
#include <vector>

#include "foundation/app/preferences/ISerializer.h"

namespace Orbina::Prefs {

class DefaultSerializer : public ISerializer {
public:
    DefaultSerializer();

    // Adds the encoder unless it is listed, keeping the list sorted by priority, highest first.
    void AddTypeEncoder(const std::shared_ptr<ITypeEncoder>& encoder) override;
    void RemoveTypeEncoder(const std::shared_ptr<ITypeEncoder>& encoder) override;
    // NotSupportedException "This value "<input>" cannot be converted to the type "<Name>"" when
    // no encoder gives a result.
    Runtime::Boxed Deserialize(std::string_view input, const Runtime::TypeInfo& type) override;
    // NotSupportedException "Unsupported type, this value "<value>" cannot be serialized" when no
    // encoder gives a result (a null value included).
    std::string Serialize(const Runtime::Boxed& value) override;

private:
    std::vector<std::shared_ptr<ITypeEncoder>> Snapshot();

    std::recursive_mutex _lock;
    std::vector<std::shared_ptr<ITypeEncoder>> encoders;
};

} // namespace Orbina::Prefs
