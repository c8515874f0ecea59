/*
 * Turns a module's parsed version object into three filled texts. FromJson picks each text by key,
 * with fallbacks among the keys, and hands the optional results to the three-argument constructor,
 * where OrDefault puts the default in place of a missing or empty one.
 */
#include "subapps/core/SubAppVersionInfo.h"

#include <string>

namespace Orbina::SubAppSys {

namespace {
std::string OrDefault(const std::optional<std::string>& v, const char* fallback) {
    return v && !v->empty() ? *v : std::string(fallback);
}
} // namespace

SubAppVersionInfo::SubAppVersionInfo()
    : revision_(kDefaultRevision), versionCode_(kDefaultVersion), lowestMainVersion_(kDefaultVersion) {}

SubAppVersionInfo::SubAppVersionInfo(const std::optional<std::string>& versionCode,
                                     const std::optional<std::string>& lowestMainVersion,
                                     const std::optional<std::string>& revision)
    : revision_(OrDefault(revision, kDefaultRevision)), versionCode_(OrDefault(versionCode, kDefaultVersion)),
      lowestMainVersion_(OrDefault(lowestMainVersion, kDefaultVersion)) {}

SubAppVersionInfo SubAppVersionInfo::FromJson(const std::optional<OBJsonObject>& json) {
    if (!json || !json->IsDictionary())
        return SubAppVersionInfo();
    const auto dict = json->AsDictionary();
    // The fallback counts just when the key is absent, so a present but empty text hides it:
    // {"version": "1.2.0", "VersionCode": ""} gives the version code "0.0.0" and the lowest main
    // version "1.2.0".
    auto text = [&](const char* key, std::optional<std::string> fallback) -> std::optional<std::string> {
        const OBJsonObject* v = dict->Find(key);
        return v ? v->AsString() : fallback;
    };
    const std::optional<std::string> version = text("version", std::nullopt);
    const std::optional<std::string> revision = text("Revision", text("revision", kDefaultRevision));
    return SubAppVersionInfo(text("VersionCode", version), text("LowestMainVersion", version), revision);
}

} // namespace Orbina::SubAppSys
