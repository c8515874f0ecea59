#pragma once
// The game's language: chosen at start from the configured list of allowed languages, the device
// language and the language folders the host holds in its resource bundles; kept as a culture
// code (Code) and as a short code (App::Info::Lang), with an event when it is selected.
//
// Short codes are what bundle folders, file names and Info::Lang use ("zht" for traditional
// Chinese); culture codes are the same but "zh-Hant" for traditional Chinese, and follow the
// asset-label prefix. Main thread only; adding and removing handlers is safe from any thread.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Localization {

class LocalizationHelper {
public:
    LocalizationHelper() = delete;

    static constexpr const char* k_AssetLabelPrefix = "Locale-";

    // The current culture code; "" until a language is selected. A direct write changes nothing
    // else and raises no event.
    static inline std::string Code;
    // Raised with the new culture code whenever a code is selected.
    static inline Runtime::Event<std::string> OnSelectedLocaleChanged;

    // Chooses and selects the game language: `language` when no list of allowed languages is
    // configured ("LANG_ALLOWS"); otherwise the entry that equals the device language's code, or
    // the last entry, followed by the bundle check. A value that is not a bracketed list of quoted
    // codes is warned about and counts as no list.
    static void InitGameLanguage(const std::optional<std::string>& language);
    // Info::Lang takes the short form of the code, Code its culture form; then the event.
    static void SetSelectedCode(const std::optional<std::string>& code);
    // Selects the code of that device language.
    static void SetSelectedCode(Engine::SystemLanguage lang);
    static std::string GetSelectedCode() { return Code; }
    static std::string GetSystemLanguageCultureCode(Engine::SystemLanguage lang);
    // "zht" for "zh-Hant" (in any case); any other text as it is; null stays null.
    static std::optional<std::string> FormatCode(const std::optional<std::string>& code);
    // "zh-Hant" for "zht"; any other text as it is; null stays null.
    static std::optional<std::string> UnFormatCode(const std::optional<std::string>& code);
    // The entries of one of the host's bundle folders (all of them for no path); empty when the
    // host gives none.
    static std::vector<std::string> GetAssetsPathFiles(const std::optional<std::string>& path = std::nullopt);

    // Corrects the selection to a language whose bundle folder the host holds, when the host
    // keeps resource bundles and does not hold the current one.
    static void InitGoogleBundleLang();
    // The bundle folder of a short code: "res" for English, "res#lang_zh" for both Chinese codes,
    // "res#lang_in" for Indonesian, "res#lang_" and the code otherwise.
    static std::string GetLanguageRootPath(const std::optional<std::string>& code);
};

ORBINA_TYPE(LocalizationHelper, "Orbina.Modules.Localization.LocalizationHelper",
            "orbina_modules_localization") {
    t.Field<&LocalizationHelper::Code>("Code");
    t.Event<&LocalizationHelper::OnSelectedLocaleChanged>("OnSelectedLocaleChanged");
    t.Method<&LocalizationHelper::InitGameLanguage>("InitGameLanguage");
    t.Method<static_cast<void (*)(const std::optional<std::string>&)>(&LocalizationHelper::SetSelectedCode)>(
        "SetSelectedCode");
    t.Method<static_cast<void (*)(Engine::SystemLanguage)>(&LocalizationHelper::SetSelectedCode)>(
        "SetSelectedCode");
    ORBINA_METHOD(GetSelectedCode);
    ORBINA_METHOD(GetSystemLanguageCultureCode);
    ORBINA_METHOD(FormatCode);
    ORBINA_METHOD(UnFormatCode);
    t.Method<&LocalizationHelper::GetAssetsPathFiles>("GetAssetsPathFiles").Defaults({nullptr});
}

} // namespace Orbina::Modules::Localization
