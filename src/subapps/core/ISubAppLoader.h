#pragma once
// The services installed into the registry's shell: the sub-app loader and the resource preloader
// (the launch procedure's bundle and development forms).

#include <memory>
#include <string>

#include "platform/runtime/Task.h"
#include "subapps/core/SubApp.h"

namespace Orbina::SubAppSys {

class ISubAppLoader {
public:
    virtual ~ISubAppLoader() = default;
    // Whether the registry calls LoadAsync instead of Load.
    virtual bool IsAsyncLoader() const = 0;
    // The sub-app read from its folder, or null when the module cannot be read.
    virtual std::shared_ptr<SubApp> Load(const std::string& subAppId, SubAppLaunchMode launchMode) = 0;
    virtual Runtime::Task<std::shared_ptr<SubApp>> LoadAsync(const std::string& subAppId,
                                                             SubAppLaunchMode launchMode) = 0;
};

class ISubAppResPreloader {
public:
    virtual ~ISubAppResPreloader() = default;
    // Loads what the sub-app needs before its entry scene.
    virtual Runtime::Task<> Preload(std::shared_ptr<SubApp> subApp) = 0;
    // Releases what Preload loaded.
    virtual Runtime::Task<> UnloadAll(std::shared_ptr<SubApp> subApp) = 0;
};

} // namespace Orbina::SubAppSys
