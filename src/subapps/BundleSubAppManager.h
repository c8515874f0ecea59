#pragma once
// The registry's manager of installed sub-apps: where a sub-app's folder is, whether it is
// installed, complete or due for an update, which version it holds and how much is left to
// download. It keeps no list of its own: every answer comes from the module folders, their
// records and the server's sub-app list.
//
// Ids that are not one plain folder name are treated as unknown (logged): no folder of theirs is
// ever named, written or deleted.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "subapps/core/ISubAppManager.h"

namespace Orbina::App {

class BundleSubAppManager final : public SubAppSys::ISubAppManager {
public:
    // Takes the development-build flag, the host's debug flag, "project_name" and the root of
    // installed sub-apps (the persistent folder plus "V2dApp").
    BundleSubAppManager();

    std::string ProjectCode() const override { return projectCode_; }
    std::string ResourceRoot() const override { return _resourceRoot; }
    bool IsTestMode() const override { return _isTestMode; }
    // Taken only in a development build.
    void SetIsTestMode(bool value) override;
    // "" for an unsafe id.
    std::string GetSubAppResourceRoot(const std::string& subAppId) override;
    void Delete(const std::string& subAppId) override;
    void DeleteTemp(const std::string& subAppId) override;
    bool IsInstalled(const std::string& subAppId) override;
    Runtime::Task<bool> NeedsUpdate(const std::string& subAppId) override;
    bool CheckMD5(const std::string& subAppId, bool isToast) override;
    bool IsBuildInModule(const std::string& subAppId) override;
    std::shared_ptr<SubAppSys::ISubAppDownloadDetail> Download(const std::string& subAppId) override;
    std::optional<std::string> LoadVsersion(const std::string& subAppId) override;
    // Saturates at the 32-bit maximum.
    std::int32_t GetModuleSizeByte(const std::string& subAppId) override;

private:
    bool _isTestMode = false;
    bool _isNativeDebug = false;
    std::string projectCode_;
    std::string _resourceRoot;
};

} // namespace Orbina::App
