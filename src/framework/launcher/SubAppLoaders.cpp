/*
 * Turns a sub-app id into a SubApp holding its launch arguments and version info. The bundle
 * loader finds the resource root first, then reads the entry list, which is required, and the
 * version file, which is optional. The development loader builds its one special sub-app from the
 * project's entry file and hands every other id to the bundle loader it owns. Expected failures
 * come back as null, while a missing sub-app manager is thrown as an error.
 */
#include "framework/launcher/SubAppLoaders.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/json/OBJson.h"
#include "foundation/json/OBJsonExceptions.h"
#include "framework/launcher/SpecialProjectCodes.h"
#include "framework/package/PathUtil.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppId.h"
#include "subapps/core/SubAppManageUtil.h"
#include "subapps/core/SubAppSystem.h"

namespace Orbina::Framework::Launcher {

using namespace SubAppSys;

namespace {

using StreamingAssets::Tessaloom::PathUtil;

// Never returns null: a value that does not convert to a list gives an empty entry list, so launch
// arguments filled from here always have one to iterate.
std::shared_ptr<SubAppLaunchArgs::EntryList> EntriesOf(const OBJsonObject& json) {
    auto entries = json.AsList<std::shared_ptr<SubAppEntryData>>();
    return entries ? entries : std::make_shared<SubAppLaunchArgs::EntryList>();
}

} // namespace

// The id is checked before it is used to find a folder. A built-in module takes precedence over
// the manager, so an id known to both loads from the built-in root.
std::shared_ptr<SubApp> BundleSubAppLoader::Load(const std::string& subAppId, SubAppLaunchMode launchMode) {
    if (!SubAppId::Check(subAppId, "load sub-app")) {
        return nullptr;
    }
    std::string root;
    bool isStreaming = false;
    if (auto module = App::BuildInModulesCtrl::GetBuildInModule(subAppId)) {
        root = module->ResourceRoot();
        isStreaming = module->UseStreamingAssetsPath();
    } else if (auto manager = SubAppSystem::Manager()) {
        root = manager->GetSubAppResourceRoot(subAppId);
    } else {
        // This throws instead of returning null because it means the framework was not set up, not
        // that this one sub-app is absent.
        throw Runtime::InvalidOperationException("No sub-app manager is installed to find \"" + subAppId +
                                                 "\"");
    }
    Engine::Debug::Log("当前子包资源目录：" + root);

    const std::string entriesPath = PathUtil::CombineSlash(root, App::SubAppManageUtil::FILE_NAME_ENTRIES);
    if (!App::SubAppManageUtil::FileExists(entriesPath, isStreaming)) {
        Engine::Debug::Log("在子包目录下无法找到entries.json");
        return nullptr;
    }
    // A file that does not parse, or holds no list, gives no sub-app like an empty one.
    std::optional<OBJsonObject> json;
    // Only parse errors are turned into the null result; any other exception from reading the file
    // passes through to the caller.
    try {
        json = OBJson::Deserialize(App::SubAppManageUtil::ReadAllText(entriesPath, isStreaming));
    } catch (const OBJsonDeserializeException&) {
        json.reset();
    }
    if (!json || !json->IsList()) {
        Engine::Debug::Log("无法读取子包目录下的entries.json");
        return nullptr;
    }
    auto args = std::make_shared<SubAppLaunchArgs>();
    args->SetResourceRoot(root);
    args->SetEntries(EntriesOf(*json));

    // A sub-app without a version file still loads, with a default-constructed version info.
    auto version = std::make_shared<SubAppVersionInfo>();
    const std::string versionPath = PathUtil::CombineSlash(root, App::SubAppManageUtil::FILE_NAME_VERSION);
    if (App::SubAppManageUtil::FileExists(versionPath, isStreaming)) {
        *version = SubAppVersionInfo::FromJson(
            OBJson::Deserialize(App::SubAppManageUtil::ReadAllText(versionPath, isStreaming)));
    }
    return std::make_shared<SubApp>(subAppId, launchMode, args, version);
}

// The exception is stored in the returned task, so it surfaces when the task is awaited and not at
// the call itself.
Runtime::Task<std::shared_ptr<SubApp>> BundleSubAppLoader::LoadAsync(const std::string&, SubAppLaunchMode) {
    return Runtime::Task<std::shared_ptr<SubApp>>::FromException(std::make_exception_ptr(
        Runtime::NotImplementedException("The bundle sub-app loader loads synchronously only")));
}

std::shared_ptr<SubApp> DevModeSubAppLoader::Load(const std::string& subAppId, SubAppLaunchMode launchMode) {
    if (subAppId != SpecialProjectCodes::DevMode) {
        return _loader.Load(subAppId, launchMode);
    }
    // No resource root is set for the development sub-app; DevModePreloadingResLoader returns for
    // this id before it would read one.
    auto args = std::make_shared<SubAppLaunchArgs>();
    args->SetNoSceneSwitching(noSceneSwitching);
    // The path is relative, so the result depends on the working folder. A missing file is no
    // failure here, unlike in the bundle loader: the sub-app is still made, with the empty entry
    // list set below.
    if (std::filesystem::is_regular_file(kEntriesPath)) {
        std::ifstream in(kEntriesPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (auto json = OBJson::Deserialize(text.str())) {
            args->SetEntries(EntriesOf(*json));
        }
    }
    if (!args->Entries()) {
        args->SetEntries(std::make_shared<SubAppLaunchArgs::EntryList>());
    }
    return std::make_shared<SubApp>(subAppId, launchMode, args, std::make_shared<SubAppVersionInfo>());
}

// The development sub-app is loaded synchronously and wrapped in a finished task. Other ids get
// the bundle loader's failed task, so callers should follow IsAsyncLoader and use Load for them.
Runtime::Task<std::shared_ptr<SubApp>> DevModeSubAppLoader::LoadAsync(const std::string& subAppId,
                                                                      SubAppLaunchMode launchMode) {
    if (subAppId == SpecialProjectCodes::DevMode) {
        return Runtime::Task<std::shared_ptr<SubApp>>::FromResult(Load(subAppId, launchMode));
    }
    return _loader.LoadAsync(subAppId, launchMode);
}

} // namespace Orbina::Framework::Launcher
