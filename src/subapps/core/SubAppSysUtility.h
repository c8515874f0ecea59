#pragma once
// The sub-app system's small host services: the host's module records ("child_package_list"),
// host preferences, free storage, the child's age, the parents' check, a toast, opening a module
// in the host, entering and leaving a module, and copying a built-in module out of the installed
// package. Main thread only; each read-merge-write of the records is one synchronous step.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/BoxedDictionary.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/TaskType.h"
#include "platform/runtime/TypeRegistry.h"
#include "subapps/core/StorageData.h"

namespace Orbina::Modules::SubAppSys {

class SubAppSysUtility {
public:
    SubAppSysUtility() = delete;

    using StringMap = Runtime::OrderedDictionary<std::string, std::string>;
    using VerifyCallback = Runtime::Delegate<void(const std::string&)>;
    using CopyCallback = std::function<void(bool)>;

    static constexpr const char* kStorageKey = "child_package_list";

    // The host's toast.
    static void ShowToast(const std::string& value);
    // The host's parents' check; `callback` gets the host's answer ("1" passed). Without the host
    // nothing is shown and the callback is never called.
    static void ShowVerify(std::int32_t kind, const std::string& place, VerifyCallback callback);
    // The child's age as the host reports it for the analytics events ("util/getAge4Umeng"); -1
    // when the command fails or answers without data.
    static std::int32_t GetAge4Umeng();
    // Free bytes of the host's storage; -1 when the host cannot tell.
    static float GetSDAvailableSizeByte();
    // The same in double precision, which holds every byte count a host reports exactly (single
    // precision cannot tell 314572799 from 314572800).
    static double GetSDAvailableBytes();
    static std::string GetSharedPreferences(const std::string& key, const std::string& defaultValue);
    static void SetSharedPreferences(const std::string& key, const std::string& value);

    // Merges the partial record (JSON text of an object) of `id` into the stored records and
    // writes them back; false, nothing stored, for an empty id, no text or text that is not JSON.
    static bool SetSubModuleInfo(const std::string& id, const std::optional<std::string>& keyValueObject);
    // The same for several records, written back once; false for an empty map or any text that
    // is not JSON (nothing stored then). No map at all is an ArgumentNullException.
    static bool SetSubModuleInfos(const std::optional<StringMap>& infos);
    static std::shared_ptr<StorageData>
    MergeSubModuleInfo(const std::string& id, const std::shared_ptr<StorageData::StorageInfo>& newItem,
                       const std::shared_ptr<StorageData>& storageData);
    // The stored records. A stored value that is not a JSON array of objects reads as no records
    // (logged as an error), so the next write replaces it.
    static std::shared_ptr<StorageData> ReadStorageData();

    // Entering a module stamps its record with the time and opens it; leaving closes it. No id
    // means the current module; built-in modules keep no record.
    static void ModuleEnter(const std::optional<std::string>& moduleId);
    static void ModuleExit(const std::optional<std::string>& moduleId);

    static bool IsNeedCopyBuildInModule(const std::string& moduleId);
    // Copies a built-in module out of the package when its persistent copy is not current; true
    // when the module no longer reads from the package.
    static Runtime::Task<bool> CopyBuildInModule(std::string moduleId, CopyCallback onComplete);

    // Asks the host to open a module ("game/openGame").
    static void OpenCocosData(const StringMap& infos);
};

ORBINA_TYPE(SubAppSysUtility, "Orbina.Modules.SubAppSys.SubAppSysUtility", "orbina_subapps_core") {
    ORBINA_METHOD(ShowToast);
    ORBINA_METHOD(ShowVerify);
    ORBINA_METHOD(GetAge4Umeng);
    ORBINA_METHOD(GetSDAvailableSizeByte);
    ORBINA_METHOD(GetSharedPreferences);
    ORBINA_METHOD(SetSharedPreferences);
    ORBINA_METHOD(SetSubModuleInfo);
    ORBINA_METHOD(SetSubModuleInfos);
    ORBINA_METHOD(MergeSubModuleInfo);
    ORBINA_METHOD(ModuleEnter);
    ORBINA_METHOD(ModuleExit);
    ORBINA_METHOD(IsNeedCopyBuildInModule);
    ORBINA_METHOD(CopyBuildInModule);
    ORBINA_METHOD(OpenCocosData);
}

} // namespace Orbina::Modules::SubAppSys
