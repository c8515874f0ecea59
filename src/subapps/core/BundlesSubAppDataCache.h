#pragma once
// The record of one module folder, "app.version.json": which version the folder holds, which
// main-module version it needs, and the hash of every archive unpacked into it. Serialised as the
// JSON library writes a record: public fields, then read-write properties, in declaration order.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/TypeRegistry.h"
#include "platform/runtime/Version.h"

namespace Orbina::App {

class BundlesSubAppDataCache {
public:
    class KeyHash {
    public:
        const std::optional<std::string>& Key() const { return key_; }
        void SetKey(std::optional<std::string> v) { key_ = std::move(v); }
        const std::optional<std::string>& FileHash() const { return fileHash_; }
        void SetFileHash(std::optional<std::string> v) { fileHash_ = std::move(v); }

    private:
        std::optional<std::string> key_;
        std::optional<std::string> fileHash_;
    };
    using KeyHashList = std::vector<std::shared_ptr<KeyHash>>;

    // 1 when no file of the latest download is pending, 0 while one is.
    std::int32_t IsDownloadDone = 1;

    const std::optional<std::string>& VersionCode() const { return versionCode_; }
    void SetVersionCode(std::optional<std::string> v) { versionCode_ = std::move(v); }
    const std::optional<std::string>& LowestMainVersion() const { return lowestMainVersion_; }
    void SetLowestMainVersion(std::optional<std::string> v) { lowestMainVersion_ = std::move(v); }
    const std::optional<std::string>& DimensionID() const { return dimensionID_; }
    void SetDimensionID(std::optional<std::string> v) { dimensionID_ = std::move(v); }
    const std::optional<std::string>& Revision() const { return revision_; }
    void SetRevision(std::optional<std::string> v) { revision_ = std::move(v); }
    // Null when the record holds no list.
    const std::shared_ptr<KeyHashList>& KeyHashs() const { return _keyHashs; }
    void SetKeyHashs(std::shared_ptr<KeyHashList> v) { _keyHashs = std::move(v); }

    // The hash of the first entry with that key (ordinal); "" when there is none, null when the
    // entry's hash is null.
    std::optional<std::string> GetMD5(std::string_view key) const;
    // Replaces the hash of the first entry with that key (true) or appends a new entry (false).
    bool SetMD5(const std::string& key, const std::optional<std::string>& md5);
    void ClearMD5();

private:
    std::optional<std::string> versionCode_;
    std::optional<std::string> lowestMainVersion_;
    std::optional<std::string> dimensionID_;
    std::optional<std::string> revision_;
    std::shared_ptr<KeyHashList> _keyHashs;
};

ORBINA_TYPE(BundlesSubAppDataCache::KeyHash, "Orbina.App.BundlesSubAppDataCache+KeyHash",
            "orbina_subapps_core") {
    ORBINA_PROPERTY(Key);
    ORBINA_PROPERTY(FileHash);
}
ORBINA_TYPE(BundlesSubAppDataCache, "Orbina.App.BundlesSubAppDataCache", "orbina_subapps_core") {
    ORBINA_FIELD(IsDownloadDone);
    ORBINA_PROPERTY(VersionCode);
    ORBINA_PROPERTY(LowestMainVersion);
    ORBINA_PROPERTY(DimensionID);
    ORBINA_PROPERTY(Revision);
    ORBINA_PROPERTY(KeyHashs);
}

// Dotted version numbers of two to four non-negative parts; a missing part ranks below any present
// one (1.2 < 1.2.0 < 1.2.0.0). A text of another form raises the version parser's error.
class SubAppVersionComparer {
public:
    SubAppVersionComparer() = delete;
    // The version of a text of that form; Runtime::FormatException for digits and dots that are
    // not, the version parser's error otherwise (signs and white space are refused too).
    static Runtime::Version Parse(std::string_view version);
    // Negative, 0 or positive as a is below, equal to or above b.
    static int Compare(std::string_view a, std::string_view b);
    static bool IsValid(std::string_view version);
};

} // namespace Orbina::App
