/*
 * Puts one error policy around the JSON parser and serializer. Blank text is answered before the
 * parser runs; other text goes through Reading, which turns foreign exceptions into
 * OBJsonDeserializeException, and Serialize does the same for writing. The SafeMode forms call the
 * throwing forms, log what comes out and return an empty result, so a change to the throwing forms
 * reaches both.
 */
#include "foundation/json/OBJson.h"

#include "foundation/json/OBJsonParser.h"
#include "foundation/json/OBJsonSerializer.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Text.h"

namespace Orbina {

using Runtime::Boxed;

namespace {

// Runs one parse and passes its result through. The library's own exception is rethrown untouched,
// because wrapping it again would bury the parser's message one level deeper.
template <class F>
auto Reading(F&& read) {
    try {
        return read();
    } catch (const OBJsonDeserializeException&) {
        throw;
    } catch (...) {
        throw OBJsonDeserializeException(std::current_exception());
    }
}

[[noreturn]] void NullText() {
    throw Runtime::NullReferenceException("No object: the reference is null.");
}

} // namespace

std::optional<OBJsonObject> OBJson::Deserialize(std::string_view text, const Options& options) {
    if (Runtime::Text::IsNullOrWhiteSpace(text))
        return std::nullopt;
    return Reading([&] { return OBJsonParser::ParseWrapped(text, options); });
}

std::optional<OBJsonObject> OBJson::Deserialize(std::nullptr_t, const Options&) {
    // A literal nullptr picks this overload, so no string_view is ever built from a null pointer.
    return std::nullopt;
}

std::optional<OBJsonObject> OBJson::DeserializeSafeMode(std::string_view text, const Options& options) {
    try {
        return Deserialize(text, options);
    } catch (...) {
        // Must stay inside the handler: current_exception is null once the handler is left.
        Engine::Debug::LogException(std::current_exception());
        return std::nullopt;
    }
}

std::optional<OBJsonObject> OBJson::DeserializeSafeMode(std::nullptr_t, const Options&) {
    return std::nullopt;
}

Boxed OBJson::DeserializeWithoutWrapper(std::string_view text, const Options& options) {
    // Blank text gives an empty box, unlike nullptr, which throws in the overload below.
    if (Runtime::Text::IsNullOrWhiteSpace(text))
        return Boxed();
    return Reading([&] { return OBJsonParser::Parse(text, true, options); });
}

Boxed OBJson::DeserializeWithoutWrapper(std::nullptr_t, const Options&) {
    // Thrown outside Reading, so callers get the NullReferenceException itself, not wrapped.
    NullText();
}

Boxed OBJson::DeserializeWithoutWrapperSafeMode(std::string_view text, const Options& options) {
    try {
        return DeserializeWithoutWrapper(text, options);
    } catch (...) {
        Engine::Debug::LogException(std::current_exception());
        return Boxed();
    }
}

Boxed OBJson::DeserializeWithoutWrapperSafeMode(std::nullptr_t, const Options&) {
    try {
        // Throws and catches at once, so that the log receives a real exception for the null text.
        NullText();
    } catch (...) {
        Engine::Debug::LogException(std::current_exception());
    }
    return Boxed();
}

std::string OBJson::Serialize(const Boxed& value, const Options& options) {
    try {
        return OBJsonSerializer::Serialize(value, options);
    } catch (const OBJsonSerializeException&) {
        throw;
    } catch (...) {
        throw OBJsonSerializeException(std::current_exception());
    }
}

std::string OBJson::Serialize(const OBJsonObject& value, const Options& options) {
    // Unwraps and hands over to the boxed form, which already translates the exceptions.
    return Serialize(value.Raw(), options);
}

std::optional<std::string> OBJson::SerializeSafeMode(const Boxed& value, const Options& options) {
    try {
        return Serialize(value, options);
    } catch (...) {
        Engine::Debug::LogException(std::current_exception());
        // Null marks failure, which keeps it apart from any text that was written.
        return std::nullopt;
    }
}

} // namespace Orbina
