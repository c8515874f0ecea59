#pragma once
// The device language as a short language code, the codes games are localised for, the culture
// form of a code and its English display name.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Localization {

// A code that names no culture we know.
class CultureNotFoundException : public Runtime::ArgumentException {
public:
    using Runtime::ArgumentException::ArgumentException;
    const char* TypeName() const override { return ORBINA_RUNTIME_TYPE_NAME(CultureNotFoundException); }
};

class SystemLanguageConverter {
public:
    SystemLanguageConverter() = delete;

    // The short codes games are localised for, in their fixed order.
    static const std::vector<std::string>& AvailableCodes();

    // The device language's short code ("zht" for traditional Chinese); "" for Unknown and any
    // value past the table.
    static std::string GetSystemLanguageCultureCode(Engine::SystemLanguage lang);
    // "zh-Hant" for "zht"; any other text as it is; null stays null.
    static std::optional<std::string> FormatCultureCode(const std::optional<std::string>& code);
    // The English name of the code's culture followed by " (", the culture code and ")", e.g.
    // "French (fr)"; the name is matched ignoring case and the code is shown as given.
    // CultureNotFoundException for a code we have no name for.
    static std::string GetLocaleName(const std::optional<std::string>& code);
};

ORBINA_TYPE(SystemLanguageConverter, "Orbina.Modules.Localization.SystemLanguageConverter",
            "orbina_modules_localization") {
    t.Property<&SystemLanguageConverter::AvailableCodes>("AvailableCodes");
    ORBINA_METHOD(GetSystemLanguageCultureCode);
    ORBINA_METHOD(FormatCultureCode);
    ORBINA_METHOD(GetLocaleName);
}

} // namespace Orbina::Modules::Localization
