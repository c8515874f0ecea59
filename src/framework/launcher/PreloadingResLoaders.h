#pragma once
// The sub-app resource preloaders the launch procedures install into the sub-app registry. At a
// packaged sub-app's launch the bundle preloader brings the module catalogs it names (and
// Framework and Common) and its own catalog into the store, keeps module catalogs that the next
// sub-app still names, refills the Lua script cache and restarts the Lua host. The development
// form skips the development sub-app and "Main", whose assets are the project's own.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/addressables/ResourceLocation.h"
#include "subapps/core/ISubAppLoader.h"

namespace Orbina::Framework::Launcher {

class BundlePreloadingResLoader : public SubAppSys::ISubAppResPreloader {
public:
    Runtime::Task<> Preload(std::shared_ptr<SubAppSys::SubApp> subApp) override;
    Runtime::Task<> UnloadAll(std::shared_ptr<SubAppSys::SubApp> subApp) override;

    // The chosen entry's option `key` as a list of strings (empty when it is not a list), then
    // `defaults`, without repeats, in first-seen order.
    static std::vector<std::string> OptionList(const SubAppSys::SubApp& subApp, const std::string& key,
                                               const std::vector<std::string>& defaults);
};

class DevModePreloadingResLoader : public SubAppSys::ISubAppResPreloader {
public:
    DevModePreloadingResLoader();
    Runtime::Task<> Preload(std::shared_ptr<SubAppSys::SubApp> subApp) override;
    Runtime::Task<> UnloadAll(std::shared_ptr<SubAppSys::SubApp> subApp) override;

private:
    static inline bool _firstLoad = true;
    std::shared_ptr<BundlePreloadingResLoader> _bundleLoader;
    std::shared_ptr<Engine::AddressableAssets::IResourceLocator> _resLocator;
};

} // namespace Orbina::Framework::Launcher
