#pragma once
// The version of a module as its loader reads it from "app.version.json". The three texts are
// never null or empty: a missing version becomes "0.0.0", a missing revision "-1".

#include <optional>
#include <string>

#include "foundation/json/OBJsonObject.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::SubAppSys {

class SubAppVersionInfo {
public:
    static constexpr const char* kDefaultVersion = "0.0.0";
    static constexpr const char* kDefaultRevision = "-1";

    SubAppVersionInfo();
    // A null or empty argument takes its default.
    SubAppVersionInfo(const std::optional<std::string>& versionCode,
                      const std::optional<std::string>& lowestMainVersion,
                      const std::optional<std::string>& revision);

    // Keys (case-sensitive): "version" is the default of both versions, "Revision" wins over
    // "revision", "VersionCode" and "LowestMainVersion" override "version". Anything but an object
    // (null included) gives the defaults.
    static SubAppVersionInfo FromJson(const std::optional<OBJsonObject>& json);

    const std::string& Revision() const { return revision_; }
    void SetRevision(std::string v) { revision_ = std::move(v); }
    const std::string& VersionCode() const { return versionCode_; }
    void SetVersionCode(std::string v) { versionCode_ = std::move(v); }
    const std::string& LowestMainVersion() const { return lowestMainVersion_; }
    void SetLowestMainVersion(std::string v) { lowestMainVersion_ = std::move(v); }

private:
    std::string revision_;
    std::string versionCode_;
    std::string lowestMainVersion_;
};

ORBINA_TYPE(SubAppVersionInfo, "Orbina.SubAppSys.SubAppVersionInfo", "orbina_subapps_core") {
    ORBINA_PROPERTY(Revision);
    ORBINA_PROPERTY(VersionCode);
    ORBINA_PROPERTY(LowestMainVersion);
}

} // namespace Orbina::SubAppSys
