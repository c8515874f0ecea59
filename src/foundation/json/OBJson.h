#pragma once
// OBJson: the system's one JSON facade. Reads JSON text into wrappers (or plain values) and writes
// any value as JSON text. Failures raise OBJsonDeserializeException / OBJsonSerializeException
// with the cause inside; the SafeMode forms log them to the engine log and give null.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/OBJsonExceptions.h"
#include "foundation/json/OBJsonObject.h"
#include "foundation/json/OBJsonOptions.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina {

class OBJson {
public:
    using Options = std::shared_ptr<OBJsonOptions>;

    // Null for a null text, an empty or white-space text, and a text that starts no value.
    static std::optional<OBJsonObject> Deserialize(std::string_view text, const Options& options = nullptr);
    static std::optional<OBJsonObject> Deserialize(std::nullptr_t, const Options& options = nullptr);
    static std::optional<OBJsonObject> DeserializeSafeMode(std::string_view text,
                                                           const Options& options = nullptr);
    static std::optional<OBJsonObject> DeserializeSafeMode(std::nullptr_t, const Options& options = nullptr);
    // The plain form: dictionaries and lists of plain values. A null text is a null-reference
    // error.
    static Runtime::Boxed DeserializeWithoutWrapper(std::string_view text, const Options& options = nullptr);
    static Runtime::Boxed DeserializeWithoutWrapper(std::nullptr_t, const Options& options = nullptr);
    static Runtime::Boxed DeserializeWithoutWrapperSafeMode(std::string_view text,
                                                            const Options& options = nullptr);
    static Runtime::Boxed DeserializeWithoutWrapperSafeMode(std::nullptr_t, const Options& options = nullptr);

    static std::string Serialize(const Runtime::Boxed& value, const Options& options = nullptr);
    static std::string Serialize(const OBJsonObject& value, const Options& options = nullptr);
    template <class T>
    static std::string
    Serialize(const T& value,
              const Options& options = nullptr) requires(!std::is_convertible_v<const T&, Runtime::Boxed>) {
        return Serialize(Box(value), options);
    }
    static std::optional<std::string> SerializeSafeMode(const Runtime::Boxed& value,
                                                        const Options& options = nullptr);
    template <class T>
    static std::optional<std::string> SerializeSafeMode(
        const T& value,
        const Options& options = nullptr) requires(!std::is_convertible_v<const T&, Runtime::Boxed>) {
        return SerializeSafeMode(Box(value), options);
    }

private:
    template <class T>
    static Runtime::Boxed Box(const T& value);
};

template <class T>
Runtime::Boxed OBJson::Box(const T& value) {
    try {
        return Runtime::Box(value);
    } catch (...) {
        throw OBJsonSerializeException(std::current_exception());
    }
}

} // namespace Orbina
