/*
 * Readies a sub-app's resources before it runs and releases them when it goes. Preload works in a
 * fixed order: staged updates are merged, module catalogs are matched against
 * CatalogKit::RetainCatalogs, the sub-app's own catalog is loaded, and only then are the Lua
 * scripts cached and the Lua host restarted. RetainCatalogs outlives a single launch, so
 * consecutive sub-apps can share module catalogs instead of reading them again. UnloadAll
 * therefore removes just the sub-app's own catalog and leaves the modules to the next Preload. The
 * development preloader delegates to the bundle preloader except for the two ids it handles
 * itself.
 */
#include "framework/launcher/PreloadingResLoaders.h"

#include <algorithm>

#include "foundation/logging/LogManager.h"
#include "framework/addressable/AddressableConfig.h"
#include "framework/addressable/CatalogKit.h"
#include "framework/launcher/SpecialProjectCodes.h"
#include "framework/lua/LunexManager.h"
#include "framework/package/PathUtil.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/addressables/Addressables.h"
#include "platform/tween/Tweening.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppId.h"
#include "subapps/core/SubAppManageUtil.h"

namespace Orbina::Framework::Launcher {

using Modules::Addressable::AddressableConfig;
using Modules::Addressable::CatalogKit;
using Modules::Addressable::CatalogLoaderInfo;

namespace {

using StreamingAssets::Tessaloom::PathUtil;

// The logger is made on the first call, so it does not depend on the initialization order of
// statics in other source files.
const std::shared_ptr<Log::ILog>& PreloadLog() {
    static const auto log = Log::LogManager::GetLogger("BundlePreloadingResLoader");
    return log;
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Lua host restart: the running machine is disposed and a new one built and booted; without a
// host yet, making it builds and boots the first machine.
Runtime::Task<> RestartLua() {
    using Lunexs::LunexManager;
    // The old machine's disposal is awaited before InitLuaEnv builds the next one, so the two
    // never overlap here. OnInit comes last because it needs the new environment. When the host is
    // flagged as initialized but no instance comes back, control falls through to Instance()
    // below.
    if (LunexManager::GetIsInit()) {
        if (auto host = LunexManager::GetInstance()) {
            co_await host->DisposeAsync();
            host->InitLuaEnv();
            host->OnInit();
            co_return;
        }
    }
    LunexManager::Instance();
}

} // namespace

// The entry's own values come first and keep their order; defaults only fill in what is missing.
// With "Modules" set to ["Shop", "Common"] and the defaults Framework and Common, the result is
// Shop, Common, Framework. Items that give no string are skipped, and a value that is not a list
// counts as absent, so the defaults are returned even then.
std::vector<std::string> BundlePreloadingResLoader::OptionList(const SubAppSys::SubApp& subApp,
                                                               const std::string& key,
                                                               const std::vector<std::string>& defaults) {
    std::vector<std::string> list;
    auto add = [&](const std::string& value) {
        if (!Contains(list, value)) {
            list.push_back(value);
        }
    };
    // An entry without an options object names nothing of its own.
    if (subApp.entry && subApp.entry->options && subApp.entry->options->IsDictionary()) {
        auto options = subApp.entry->options->AsDictionary();
        if (const auto* value = options->Find(key); value && value->IsList()) {
            for (const auto& item : *value->AsList()) {
                if (auto text = item.AsString()) {
                    add(*text);
                }
            }
        }
    }
    for (const auto& value : defaults) {
        add(value);
    }
    return list;
}

Runtime::Task<> BundlePreloadingResLoader::Preload(std::shared_ptr<SubAppSys::SubApp> subApp) {
    // 1. Modules with a complete staged update; their merge runs now, before any catalog is read.
    std::vector<std::string> updateList;
    // The ids are collected before the merge because step 7 needs to know which modules had an
    // update waiting.
    for (const auto& module : App::CacheModulesCtrl::CacheModules()) {
        if (module->CheckCache2UpdateVersion()) {
            updateList.push_back(module->SubappID);
        }
    }
    App::CacheModulesCtrl::CheckCopyFromCacheAssetsAsync();

    // 2. The sub-app's own catalog.
    const auto buildIn = App::BuildInModulesCtrl::GetBuildInModule(subApp->Id());
    // A sub-app that is not built in is looked up as an ordinary file, not in the streaming
    // assets.
    const bool isStreaming = buildIn && buildIn->UseStreamingAssetsPath();
    const std::string catalogPath = PathUtil::CombineSlash(subApp->LaunchArgs()->ResourceRoot().value_or(""),
                                                           AddressableConfig::CatalogFileName);
    // Without its own catalog the sub-app gets no module catalogs, script cache or Lua restart.
    // The task still completes normally, so the caller sees no error; the merge above has already
    // run by then.
    if (!App::SubAppManageUtil::FileExists(catalogPath, isStreaming)) {
        Engine::Debug::LogError("无法在路径:\"" + catalogPath +
                                "\"找到子包的catalog文件！子包寻址资源初始化失败！");
        co_return;
    }

    // 3. The module list.
    const CatalogLoaderInfo own{subApp->Id(), catalogPath};
    // Each id becomes a folder name in a path below, so ids that fail the check are left out here
    // and the rest of the list goes on.
    std::vector<std::string> modules;
    for (auto& id :
         OptionList(*subApp, SpecialProjectCodes::ModuleCode, SpecialProjectCodes::DefaultModules)) {
        if (SubAppSys::SubAppId::Check(id, "module catalog")) {
            modules.push_back(std::move(id));
        }
    }

    // 4. Catalogs of modules not yet retained.
    std::vector<std::string> added;
    // Only the difference to the previous launch is loaded. With Framework, Common and A retained
    // and a new list of B, Framework, Common, this loop loads B, step 5 removes A, and the set
    // ends as Framework, Common, B.
    for (const auto& id : modules) {
        if (CatalogKit::RetainCatalogs.count(id)) {
            continue;
        }
        added.push_back(id);
        std::string path;
        bool streaming = false;
        // Built-in modules know their own root; others are expected under the persistent data
        // path, in the sub-app folder, in a folder named after the id.
        if (auto module = App::BuildInModulesCtrl::GetBuildInModule(id)) {
            path = PathUtil::CombineSlash(module->ResourceRoot(), AddressableConfig::CatalogFileName);
            streaming = module->UseStreamingAssetsPath();
        } else {
            path = PathUtil::CombineSlash(
                PathUtil::CombineSlash(PathUtil::CombineSlash(Engine::Application::PersistentDataPath(),
                                                              App::SubAppManageUtil::SUB_APP_FOLDER_NAME),
                                       id),
                AddressableConfig::CatalogFileName);
        }
        if (App::SubAppManageUtil::FileExists(path, streaming)) {
            co_await CatalogKit::LoadCatalog(path, id, streaming);
        } else {
            PreloadLog()->Error("cannot find file:" + path);
        }
    }

    // 5. Retained catalogs the list no longer names leave.
    std::vector<std::string> dropped;
    // The ids are gathered first and erased afterwards, since erasing from the set while iterating
    // over it would invalidate the iterator in use.
    for (const auto& id : CatalogKit::RetainCatalogs) {
        if (!Contains(modules, id)) {
            dropped.push_back(id);
        }
    }
    for (const auto& id : dropped) {
        CatalogKit::RemoveCatalog(id);
        CatalogKit::RetainCatalogs.erase(id);
    }
    // New ids join only now, after the comparison, and from here on the next Preload skips them in
    // step 4.
    CatalogKit::RetainCatalogs.insert(added.begin(), added.end());

    // 6. The sub-app's own catalog.
    co_await CatalogKit::LoadCatalog(own.path, own.id, isStreaming);

    // 7. Registered modules with a staged update are read again.
    for (const auto& id : updateList) {
        if (!CatalogKit::HasCatelog(id)) {
            continue;
        }
        auto module = App::CacheModulesCtrl::GetCacheModule(id);
        if (!module) {
            continue;
        }
        CatalogKit::RemoveCatalog(id);
        co_await CatalogKit::LoadCatalogAsync(
            PathUtil::CombineSlash(module->ResourceRoot(), AddressableConfig::CatalogFileName), id);
    }

    // 8. The Lua script cache, map by map.
    const auto maps =
        OptionList(*subApp, SpecialProjectCodes::LuaAssetsCode, SpecialProjectCodes::DefaultAssetsMaps);
    // The map list is published before the caching starts, with the sub-app's own maps ahead of
    // the default ones. The Lua host restarts after the loop, so its scripts start against the
    // refilled cache.
    Lunexs::LunexManager::m_AssetsMap = maps;
    for (const auto& map : maps) {
        co_await Lunexs::LunexManager::CacheLuas(map);
    }

    // 9. The Lua host.
    co_await RestartLua();
}

// Tweens are cleared before the catalog and unused assets go, so none keeps running on objects of
// the sub-app being left. Module catalogs stay in RetainCatalogs for the next Preload to keep or
// drop.
Runtime::Task<> BundlePreloadingResLoader::UnloadAll(std::shared_ptr<SubAppSys::SubApp> subApp) {
    Tween::Tweening::Clear();
    CatalogKit::RemoveCatalog(subApp->Id());
    Engine::AddressableAssets::Addressables::UnloadUnusedAssets();
    co_return;
}

DevModePreloadingResLoader::DevModePreloadingResLoader()
    : _bundleLoader(std::make_shared<BundlePreloadingResLoader>()) {}

// Returning early for these two ids also means that neither the Lua script cache nor the Lua host
// is touched for them.
Runtime::Task<> DevModePreloadingResLoader::Preload(std::shared_ptr<SubAppSys::SubApp> subApp) {
    if (subApp->Id() == SpecialProjectCodes::DevMode || subApp->Id() == SpecialProjectCodes::MainCode) {
        co_return;
    }
    co_await _bundleLoader->Preload(subApp);
}

Runtime::Task<> DevModePreloadingResLoader::UnloadAll(std::shared_ptr<SubAppSys::SubApp> subApp) {
    if (subApp->Id() != SpecialProjectCodes::DevMode && subApp->Id() != SpecialProjectCodes::MainCode) {
        co_await _bundleLoader->UnloadAll(subApp);
        co_return;
    }
    Tween::Tweening::Clear();
    // The flag is static, so the full clearing of resource locators happens once per process,
    // however many preloaders are made.
    if (_firstLoad) {
        _firstLoad = false;
        Engine::AddressableAssets::Addressables::ClearResourceLocators();
    } else if (_resLocator) {
        Engine::AddressableAssets::Addressables::RemoveResourceLocator(_resLocator);
    }
}

} // namespace Orbina::Framework::Launcher
