#pragma once
// The server's sub-app list held as the local model, in memory and in the host preference
// "OB_SUB_APP_PACKAGE_DATA", and the questions other parts ask of it; plus the files of a module
// still to download, measured against its record.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Task.h"
#include "subapps/BundleSubAppDataModel.h"
#include "subapps/core/BundlesSubAppDataCache.h"

namespace Orbina::App {

class BundleSubAppData {
public:
    BundleSubAppData() = delete;

    static constexpr const char* kPreferenceKey = "OB_SUB_APP_PACKAGE_DATA";

    static const std::shared_ptr<BundleSubAppDataModel>& ServerData() { return serverData_; }
    static bool HasData() { return hasData_; }
    static void SetHasData(bool v) { hasData_ = v; }

    // Loads the stored model first when none is in memory.
    static std::shared_ptr<BundleSubAppDataModel::SubAppModel> GetSubAppData(const std::string& subAppId);
    // In memory only.
    static std::shared_ptr<BundleSubAppDataModel::SubAppModel> GetDataInfo(const std::string& subAppId);
    static std::shared_ptr<BundleSubAppDataModel> LoadServerData();
    static void SaveServerData(const std::shared_ptr<BundleSubAppDataModel>& data);

    // Whether the installed module (its record, possibly null) should be updated. A malformed
    // version is an error raised to the caller.
    static bool IsNeedUpdate(const std::string& subAppId,
                             const std::shared_ptr<BundlesSubAppDataCache>& dataCache);

    static void Request(std::function<void(bool)> action);
    static Runtime::Task<bool> RequestAsync(std::string packageName);
    static Runtime::Task<bool> RequestForSuccess(std::string packageName);
    static void ShowToast(const std::string& value);
    // True without a model or function info; else whether "banner" is 1. Function data that is not
    // a JSON object of integers with "banner" is logged as a warning and answers true.
    static bool IsSubAppNeedBaner(const std::string& subAppId);

    // The module's files for the current language whose recorded hash differs from the server's
    // (all of them without a record, none without a server model). These belong with the storage
    // helpers but need the server model, which lives above them.
    static std::vector<std::shared_ptr<BundleSubAppDataModel::KeyResourceModel>>
    WillDownloadFiles(const std::string& subAppId, const std::string& resRoot);
    // Their sizes summed in 64 bits and clamped to the signed 32-bit range.
    static std::int32_t GetModuleSizeByte(const std::string& subAppId, const std::string& resRoot);

    // Forgets the model in memory (tests and a new start).
    static void Reset();

private:
    static inline std::shared_ptr<BundleSubAppDataModel> serverData_;
    static inline bool hasData_ = false;
};

} // namespace Orbina::App
