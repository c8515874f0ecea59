/*
 * Picks the game's language and publishes it. InitGameLanguage chooses a code from the configured
 * list or its argument, and SetSelectedCode stores it in two spellings, App::Info::Lang with "zht"
 * and Code with "zh-Hant", then raises the change event. When a list was used,
 * InitGoogleBundleLang next compares the choice with the resource folders the host reports and may
 * select another language that has one.
 */
#include "modules/localization/LocalizationHelper.h"

#include <algorithm>

#include "foundation/app/info/AppConfig.h"
#include "foundation/app/info/Info.h"
#include "foundation/logging/LogManager.h"
#include "hostbridge/native/NativeUtility.h"
#include "hostbridge/native/OpenProtocol.h"
#include "modules/localization/SystemLanguageConverter.h"
#include "platform/runtime/BoxedDictionary.h"
#include "platform/runtime/Text.h"
#include "subapps/core/SubAppManageUtil.h"

namespace Orbina::Modules::Localization {

namespace {

const std::shared_ptr<Log::ILog>& Logger() {
    static const std::shared_ptr<Log::ILog> log = Log::LogManager::GetLogger<LocalizationHelper>();
    return log;
}

constexpr std::string_view kLangFolderPrefix = "res#lang_";

// The codes of a "LANG_ALLOWS" value written as ["en", "fr"], in their written order; nothing
// when the value is too short for its brackets or an entry too short for its quotes.
std::optional<std::vector<std::string>> ParseAllowedCodes(const std::string& value) {
    if (value.size() < 2) {
        return std::nullopt;
    }
    // The first and last characters are cut by position, without checking that they are brackets;
    // the quotes below are cut the same way. ["en", "fr"] becomes "en","fr" and then en and fr.
    std::string inner = value.substr(1, value.size() - 2);
    std::erase_if(inner, [](char c) { return c == ' ' || c == '\t'; });
    std::vector<std::string> codes;
    for (const auto& piece : Runtime::Text::Split(inner, U',')) {
        if (piece.size() < 2) {
            return std::nullopt;
        }
        codes.push_back(piece.substr(1, piece.size() - 2));
    }
    return codes;
}

} // namespace

void LocalizationHelper::InitGameLanguage(const std::optional<std::string>& language) {
    const std::string device = GetSystemLanguageCultureCode(Engine::Application::SystemLanguage());
    const std::optional<std::string> allows = App::AppConfig::config()->GetString("LANG_ALLOWS");
    std::optional<std::vector<std::string>> codes;
    if (allows) {
        codes = ParseAllowedCodes(*allows);
        if (!codes) {
            Logger()->Warn("LANG_ALLOWS is not a bracketed list of quoted language codes and is ignored: " +
                           *allows);
        }
    }
    // The language argument counts only without a usable list, and the folder check is then
    // skipped.
    if (!codes) {
        SetSelectedCode(language);
        return;
    }
    auto match = std::find(codes->begin(), codes->end(), device);
    // The device's language wins if listed, otherwise the last entry does: with en and fr, a
    // device set to de gets fr. The comparison is exact, so the list must spell codes as
    // GetSystemLanguageCultureCode does.
    SetSelectedCode(match != codes->end() ? *match : codes->back());
    // Reads Code, so it must follow the selection; it may change the language, so the log line
    // comes after it.
    InitGoogleBundleLang();
    Logger()->Info("Info.Lang:" + App::Info::Lang);
}

void LocalizationHelper::SetSelectedCode(const std::optional<std::string>& code) {
    // Both fields are set before the event, so handlers see the new language in each. A null code
    // makes both empty. The event is raised on every call, even for an unchanged code.
    App::Info::Lang = FormatCode(code).value_or("");
    Code = UnFormatCode(code).value_or("");
    OnSelectedLocaleChanged.Raise(Code);
}

void LocalizationHelper::SetSelectedCode(Engine::SystemLanguage lang) {
    SetSelectedCode(GetSystemLanguageCultureCode(lang));
}

std::string LocalizationHelper::GetSystemLanguageCultureCode(Engine::SystemLanguage lang) {
    return SystemLanguageConverter::GetSystemLanguageCultureCode(lang);
}

std::optional<std::string> LocalizationHelper::FormatCode(const std::optional<std::string>& code) {
    if (code && (*code == "zh-Hant" || *code == "zh-hant")) {
        return std::string("zht");
    }
    return code;
}

std::optional<std::string> LocalizationHelper::UnFormatCode(const std::optional<std::string>& code) {
    if (code && *code == "zht") {
        return std::string("zh-Hant");
    }
    return code;
}

std::vector<std::string> LocalizationHelper::GetAssetsPathFiles(const std::optional<std::string>& path) {
    Runtime::BoxedDictionary args;
    if (path) {
        args.Set("dirPath", Runtime::Boxed(*path));
    }
    auto [ok, data] =
        Native::OpenProtocol::Invoke("file/assetsPathFiles", Runtime::Boxed::NewDictionary(std::move(args)));
    std::vector<std::string> files;
    // A failed call or an answer that is no array gives an empty list, just like an empty folder.
    // Entries that are not strings are skipped.
    const auto entries = ok && data ? data->AsArray() : nullptr;
    if (!entries) {
        return files;
    }
    for (const auto& entry : *entries) {
        if (auto text = entry.AsString()) {
            files.push_back(*text);
        }
    }
    return files;
}

void LocalizationHelper::InitGoogleBundleLang() {
    // The short form is needed for the folder lookup: "zh-Hant" becomes "zht", which maps to
    // "res#lang_zh".
    const std::string current = FormatCode(Code).value_or("");
    if (!Native::NativeUtility::GetIsSupportBundle()) {
        return;
    }
    const std::vector<std::string> files = GetAssetsPathFiles("V2dApp/" + App::SubAppManageUtil::MAIN_NAME());
    // The choice stands when its folder is present, and also when the host lists nothing.
    if (files.empty() || std::find(files.begin(), files.end(), GetLanguageRootPath(current)) != files.end()) {
        return;
    }
    std::vector<std::string> folders;
    std::copy_if(files.begin(), files.end(), std::back_inserter(folders),
                 [](const std::string& f) { return f.starts_with("res"); });
    // The plain "res" folder holds English, which is preferred over any other language present.
    if (std::find(folders.begin(), folders.end(), "res") != folders.end()) {
        SetSelectedCode(std::string("en"));
        return;
    }
    for (const auto& folder : folders) {
        const auto at = folder.find(kLangFolderPrefix);
        if (at == std::string::npos) {
            continue;
        }
        const auto start = at + kLangFolderPrefix.size();
        // The code runs to the end of the name or to a second prefix. "res#lang_in" gives "in",
        // selected as "id", the reverse of GetLanguageRootPath. The first folder with the prefix
        // decides.
        const auto end = folder.find(kLangFolderPrefix, start);
        std::string code = folder.substr(start, end == std::string::npos ? std::string::npos : end - start);
        SetSelectedCode(code == "in" ? std::string("id") : code);
        return;
    }
    SetSelectedCode(current);
}

std::string LocalizationHelper::GetLanguageRootPath(const std::optional<std::string>& code) {
    if (code == "en") {
        return "res";
    }
    // Simplified and Traditional Chinese share one folder.
    if (code == "zh" || code == "zht") {
        return "res#lang_zh";
    }
    if (code == "id") {
        return "res#lang_in";
    }
    // Other codes are appended unchanged, so "fr" gives "res#lang_fr".
    return std::string(kLangFolderPrefix) + code.value_or("");
}

} // namespace Orbina::Modules::Localization
