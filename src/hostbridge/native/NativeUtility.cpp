/*
 * Answers questions about the host by sending commands through OpenProtocol and reading its
 * configuration text from NativeProtocol. Failed commands become plain defaults here, an empty
 * string or false, so a caller can't tell a failure from an empty answer. The configuration text
 * is parsed and, while it yields a string, parsed again.
 */
#include "hostbridge/native/NativeUtility.h"

#include <exception>
#include <optional>

#include "foundation/json/OBJson.h"
#include "hostbridge/native/NativeProtocol.h"
#include "hostbridge/native/OpenProtocol.h"

namespace Orbina::Modules::Native {

namespace {

std::string DataAsString(std::string_view path, const Runtime::Boxed& args = nullptr) {
    auto [ok, data] = OpenProtocol::Invoke(path, args);
    if (!ok || !data)
        return std::string();
    return data->AsString().value_or(std::string());
}

std::optional<OBJsonObject> Parse(const std::string& text) {
    try {
        return OBJson::Deserialize(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

constexpr int kMaxUnwraps = 3;

} // namespace

std::string NativeUtility::GetNetworkType() {
    return DataAsString("util/getNetworkType");
}

bool NativeUtility::GetIsSupportBundle() {
    auto [ok, data] = OpenProtocol::Invoke("util/supportBundle");
    return ok && data ? data->To<bool>() : false;
}

std::string NativeUtility::GetHotFixPath(std::int32_t type) {
    Runtime::BoxedDictionary args;
    args.Set("type", Runtime::Boxed(type));
    return DataAsString("base/getGamePatchPath", Runtime::Boxed::NewDictionary(std::move(args)));
}

std::shared_ptr<OBJsonDictionary> NativeUtility::GetAppConfig() {
    const std::optional<std::string> text = NativeProtocol::GetAppConfig();
    std::optional<OBJsonObject> value = text ? Parse(*text) : std::nullopt;
    // Missing text and text that fails this first parse both give an empty dictionary; failures
    // further in give null.
    if (!value)
        return std::make_shared<OBJsonDictionary>();
    for (int unwraps = 0;; ++unwraps) {
        if (auto dict = value->AsDictionary())
            return dict;
        // Checked after the dictionary test, so the third re-read still counts: an object inside
        // three string layers is returned, one inside four gives null.
        if (unwraps == kMaxUnwraps)
            return nullptr;
        const std::optional<std::string> inner = value->AsString();
        value = inner ? Parse(*inner) : std::nullopt;
        if (!value)
            return nullptr;
    }
}

} // namespace Orbina::Modules::Native
