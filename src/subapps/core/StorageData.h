#pragma once
// The host's module records: the host preference "child_package_list" holds one record per
// sub-app (display name, icon, folders, parent, open flag, time stamp) as a JSON array of objects
// whose values are all strings. Writers hand partial records, merged into the stored ones field by
// field; a record with a parent also updates (or creates) the parent's record, which gathers its
// children's folders joined by "|".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::SubAppSys {

class StorageData {
public:
    class StorageInfo {
    public:
        std::string id;
        std::string name;
        // Decimal Unix seconds (UTC) of the last entry; "0" once a download starts.
        std::string timestamp;
        std::string iconPath;
        // The module's folder; in a parent's record, its children's folders joined by "|".
        std::string subpkgPath;
        std::string subsoundPath;
        std::string parent;
        // "1" on entry and for listed sub-apps not complete locally, "0" on leaving.
        std::string isOpen;

        // Merges a partial record into this one; an empty field of `info` changes nothing and
        // the id never changes.
        void Merge(const StorageInfo& info);
    };
    using StorageInfoPtr = std::shared_ptr<StorageInfo>;

    std::vector<StorageInfoPtr> storageInfos;

    // The first record with that id (ordinal), or null.
    StorageInfoPtr GetStorageInfo(const std::string& id) const;
    // Takes the place of the first record with the same id, or goes at the end.
    void AddStorageInfo(const StorageInfoPtr& info);

    // str1 unchanged when one of its pieces split at `separator` equals str2; else str1, the
    // separator and str2.
    static std::string JionPath(const std::string& str1, const std::string& str2, char separator);
    // JionPath for scripts, which pass the separator as its character code.
    static std::string JionPathOfCode(const std::string& str1, const std::string& str2,
                                      std::int32_t separator);
};

ORBINA_TYPE(StorageData::StorageInfo, "Orbina.Modules.SubAppSys.StorageData+StorageInfo",
            "orbina_subapps_core") {
    ORBINA_FIELD(id);
    ORBINA_FIELD(name);
    ORBINA_FIELD(timestamp);
    ORBINA_FIELD(iconPath);
    ORBINA_FIELD(subpkgPath);
    ORBINA_FIELD(subsoundPath);
    ORBINA_FIELD(parent);
    ORBINA_FIELD(isOpen);
    ORBINA_METHOD(Merge);
}
ORBINA_TYPE(StorageData, "Orbina.Modules.SubAppSys.StorageData", "orbina_subapps_core") {
    ORBINA_FIELD(storageInfos);
    ORBINA_METHOD(GetStorageInfo);
    ORBINA_METHOD(AddStorageInfo);
    t.Method<&StorageData::JionPathOfCode>("JionPath");
}

} // namespace Orbina::Modules::SubAppSys
