#pragma once
// Where modules are stored and how they are installed: installed into the registry's shell (the
// bundle form sits above the framework).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Task.h"
#include "subapps/core/ISubAppDownloadDetail.h"

namespace Orbina::SubAppSys {

class ISubAppManager {
public:
    virtual ~ISubAppManager() = default;

    virtual std::string ProjectCode() const = 0;
    // The root folder of installed sub-apps.
    virtual std::string ResourceRoot() const = 0;
    virtual bool IsTestMode() const = 0;
    virtual void SetIsTestMode(bool value) = 0;
    // The root folder of one sub-app.
    virtual std::string GetSubAppResourceRoot(const std::string& subAppId) = 0;
    virtual void Delete(const std::string& subAppId) = 0;
    virtual void DeleteTemp(const std::string& subAppId) = 0;
    virtual bool IsInstalled(const std::string& subAppId) = 0;
    virtual Runtime::Task<bool> NeedsUpdate(const std::string& subAppId) = 0;
    virtual bool CheckMD5(const std::string& subAppId, bool isToast) = 0;
    virtual bool IsBuildInModule(const std::string& subAppId) = 0;
    virtual std::shared_ptr<ISubAppDownloadDetail> Download(const std::string& subAppId) = 0;
    // The module's version; null when unknown.
    virtual std::optional<std::string> LoadVsersion(const std::string& subAppId) = 0;
    virtual std::int32_t GetModuleSizeByte(const std::string& subAppId) = 0;
};

} // namespace Orbina::SubAppSys
