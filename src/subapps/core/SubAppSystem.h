#pragma once
// The registry of sub-apps: creates them through the installed loader, keeps the loaded list,
// starts and unloads them, and forwards storage questions to the installed manager. The three
// services are installed into the shell once at start-up, before the first launch.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Task.h"
#include "platform/runtime/TypeRegistry.h"
#include "subapps/core/ISubAppDownloadDetail.h"
#include "subapps/core/ISubAppLoader.h"
#include "subapps/core/ISubAppManager.h"
#include "subapps/core/SubApp.h"

namespace Orbina::SubAppSys {

class SubAppSystem {
public:
    SubAppSystem() = delete;

    class IOCShell {
    public:
        IOCShell() = default;
        IOCShell(std::shared_ptr<ISubAppLoader> loader, std::shared_ptr<ISubAppResPreloader> preloader,
                 std::shared_ptr<ISubAppManager> manager)
            : subAppLoader(std::move(loader)), subAppResPreloader(std::move(preloader)),
              subAppManager(std::move(manager)) {}

        std::shared_ptr<ISubAppLoader> subAppLoader;
        std::shared_ptr<ISubAppResPreloader> subAppResPreloader;
        std::shared_ptr<ISubAppManager> subAppManager;
    };

    // The installed services; never replaced.
    static IOCShell& iocShell();
    // When set, CheckMD5 answers true without asking the manager.
    static inline bool ignoreCheckMD5 = false;

    static void Configure(const std::function<void(IOCShell&)>& confAction);
    static std::shared_ptr<ISubAppManager> Manager();
    static std::shared_ptr<ISubAppManager> GetSubAppManager() { return Manager(); }

    static std::shared_ptr<SubApp> CurrentSubApp();
    static const std::vector<std::shared_ptr<SubApp>>& LoadedSubApps();
    // The first loaded sub-app with that id (ordinal), or null.
    static std::shared_ptr<SubApp> GetSubApp(const std::string& subAppId);

    static Runtime::Task<std::shared_ptr<SubApp>> CreateAsync(std::string subAppId,
                                                              SubAppLaunchMode launchMode);
    static Runtime::Task<std::shared_ptr<SubApp>> LaunchAsync(std::string subAppId,
                                                              SubAppLaunchMode launchMode);
    // LaunchAsync without waiting; a failure is logged at error level.
    static void Launch(const std::string& subAppId, SubAppLaunchMode launchMode);

    static Runtime::Task<bool> UnloadAsync(std::string subAppId);
    static Runtime::Task<> UnloadAsync(std::shared_ptr<SubApp> subApp);
    static bool Unload(const std::string& subAppId);
    static void Unload(const std::shared_ptr<SubApp>& subApp);
    static bool IsSubAppValid(const std::shared_ptr<SubApp>& subApp);
    static void Clear();
    static void ClearAsync();

    // Makes the sub-app current and, unless it runs Multiple, unloads every other Single one.
    static Runtime::Task<> TrySwitch(std::shared_ptr<SubApp> subApp);

    // Forwarders to the installed manager, with their answers when none is installed.
    static std::shared_ptr<ISubAppDownloadDetail> Download(const std::string& subAppId);
    static bool IsInstalled(const std::string& subAppId);
    static void Delete(const std::string& subAppId);
    static void DeleteTemp(const std::string& subAppId);
    static Runtime::Task<bool> NeedsUpdate(std::string subAppId);
    static bool CheckMD5(const std::string& subAppId, bool isToast);
    static bool IsBuildInModule(const std::string& subAppId);
    static std::string LoadVsersion(const std::string& subAppId);
    static std::int32_t GetModuleSizeMB(const std::string& subAppId);

private:
    static std::shared_ptr<ISubAppLoader> Loader();
    static void Remove(const std::shared_ptr<SubApp>& subApp);
};

ORBINA_TYPE(SubAppSystem, "Orbina.SubAppSys.SubAppSystem", "orbina_subapps_core") {}

} // namespace Orbina::SubAppSys
