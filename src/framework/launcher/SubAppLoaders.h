#pragma once
// The sub-app loaders of packaged and development runs: a sub-app is made from its folder's
// "entries.json" and "app.version.json"; the development sub-app from the project's entry file.

#include <memory>
#include <string>

#include "subapps/core/ISubAppLoader.h"

namespace Orbina::Framework::Launcher {

class BundleSubAppLoader : public SubAppSys::ISubAppLoader {
public:
    bool IsAsyncLoader() const override { return false; }
    // Null (logged) when the id fails the module-id check or its folder has no readable
    // "entries.json".
    std::shared_ptr<SubAppSys::SubApp> Load(const std::string& subAppId,
                                            SubAppSys::SubAppLaunchMode launchMode) override;
    // Not implemented: the registry calls Load, since IsAsyncLoader is false.
    Runtime::Task<std::shared_ptr<SubAppSys::SubApp>>
    LoadAsync(const std::string& subAppId, SubAppSys::SubAppLaunchMode launchMode) override;
};

class DevModeSubAppLoader : public SubAppSys::ISubAppLoader {
public:
    // Copied into the development sub-app's launch arguments.
    static inline bool noSceneSwitching = false;
    // The project's entry file of development runs, relative to the working folder.
    static constexpr const char* kEntriesPath = "Assets/MainGame/AddressableAssetsData/Config/entries.json";

    bool IsAsyncLoader() const override { return _loader.IsAsyncLoader(); }
    std::shared_ptr<SubAppSys::SubApp> Load(const std::string& subAppId,
                                            SubAppSys::SubAppLaunchMode launchMode) override;
    Runtime::Task<std::shared_ptr<SubAppSys::SubApp>>
    LoadAsync(const std::string& subAppId, SubAppSys::SubAppLaunchMode launchMode) override;

private:
    BundleSubAppLoader _loader;
};

} // namespace Orbina::Framework::Launcher
