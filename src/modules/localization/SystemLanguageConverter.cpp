/*
 * Turns device-language values and short codes into the forms used for display and lookup, by
 * table and without keeping state between calls. A device value is an index into the code table; a
 * short code becomes a culture code through FormatCultureCode, and GetLocaleName searches the name
 * table with that. The two tables must stay in step: a code added to the first without its culture
 * in the second makes GetLocaleName throw.
 */
#include "modules/localization/SystemLanguageConverter.h"

#include <array>
#include <map>
#include <string_view>

#include "platform/runtime/Text.h"

namespace Orbina::Modules::Localization {

namespace {

// Short codes by device-language value.
constexpr std::array<std::string_view, 42> kDeviceCodes = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh", "zht",
};

// English names of the cultures the codes above and the localised codes stand for, by the
// lower-case culture name (culture names are matched ignoring case).
const std::map<std::string, std::string, std::less<>>& CultureNames() {
    // Keys must be lower case, because GetLocaleName lowers its text before the search; a key
    // written "zh-Hant" would never be found.
    static const std::map<std::string, std::string, std::less<>> names = {
        {"af", "Afrikaans"},
        {"ar", "Arabic"},
        {"be", "Belarusian"},
        {"bg", "Bulgarian"},
        {"ca", "Catalan"},
        {"cs", "Czech"},
        {"da", "Danish"},
        {"de", "German"},
        {"el", "Greek"},
        {"en", "English"},
        {"es", "Spanish"},
        {"et", "Estonian"},
        {"eu", "Basque"},
        {"fi", "Finnish"},
        {"fo", "Faroese"},
        {"fr", "French"},
        {"he", "Hebrew"},
        {"hr", "Croatian"},
        {"hu", "Hungarian"},
        {"id", "Indonesian"},
        {"is", "Icelandic"},
        {"it", "Italian"},
        {"ja", "Japanese"},
        {"ko", "Korean"},
        {"lt", "Lithuanian"},
        {"lv", "Latvian"},
        {"nl", "Dutch"},
        {"no", "Norwegian"},
        {"pl", "Polish"},
        {"pt", "Portuguese"},
        {"ro", "Romanian"},
        {"ru", "Russian"},
        {"sk", "Slovak"},
        {"sl", "Slovenian"},
        {"sv", "Swedish"},
        {"th", "Thai"},
        {"tr", "Turkish"},
        {"uk", "Ukrainian"},
        {"vi", "Vietnamese"},
        {"zh", "Chinese"},
        {"zh-hant", "Chinese (Traditional)"},
    };
    return names;
}

} // namespace

const std::vector<std::string>& SystemLanguageConverter::AvailableCodes() {
    static const std::vector<std::string> codes = {"ar", "zh", "zht", "fr", "id", "ja", "ko", "pt", "ru",
                                                   "es", "th", "vi",  "tr", "it", "pl", "de", "en"};
    return codes;
}

std::string SystemLanguageConverter::GetSystemLanguageCultureCode(Engine::SystemLanguage lang) {
    const auto value = static_cast<long long>(lang);
    // The value is checked as a wide signed number, so a negative one cannot turn into a large
    // index. With 42 entries, 0 gives "af", 41 gives "zht" and 42 gives "".
    if (value < 0 || value >= static_cast<long long>(kDeviceCodes.size())) {
        return "";
    }
    return std::string(kDeviceCodes[static_cast<std::size_t>(value)]);
}

std::optional<std::string>
SystemLanguageConverter::FormatCultureCode(const std::optional<std::string>& code) {
    // The comparison is exact: only lower-case "zht" is converted, and null falls through
    // unchanged.
    if (code && *code == "zht") {
        return std::string("zh-Hant");
    }
    return code;
}

std::string SystemLanguageConverter::GetLocaleName(const std::optional<std::string>& code) {
    const std::optional<std::string> culture = FormatCultureCode(code);
    // Null is refused here, before the text is dereferenced below.
    if (!culture) {
        throw Runtime::ArgumentNullException("name");
    }
    const auto& names = CultureNames();
    // Only the search key is lowered, so the result keeps the given spelling: "FR" gives "French
    // (FR)", and "zht" gives "Chinese (Traditional) (zh-Hant)".
    auto it = names.find(Runtime::Text::ToLowerInvariant(*culture));
    if (it == names.end()) {
        throw CultureNotFoundException("No culture is known by the name \"" + *culture + "\".", "name");
    }
    return it->second + " (" + *culture + ")";
}

} // namespace Orbina::Modules::Localization
