/*
 * Installs a loader, a preloader and a manager in the sub-app registry's shell, then initializes
 * the module tables. BuildStartup fixes that order, and a derived procedure supplies only Build.
 * The bundle and developer variants differ in loader and preloader but share the manager type.
 */
#include "framework/launcher/LaunchProcedures.h"

#include "framework/launcher/PreloadingResLoaders.h"
#include "framework/launcher/SubAppLoaders.h"
#include "subapps/BundleSubAppManager.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppSystem.h"

namespace Orbina::Framework::Launcher {

using SubAppSys::SubAppSystem;

void BasicLaunchProcedure::BuildStartup() {
    Build();
    AfterBuild();
}

// The built-in table comes first, so that the staged updates have something to merge into.
void BasicLaunchProcedure::AfterBuild() {
    App::BuildInModulesCtrl::Initialize();
    App::CacheModulesCtrl::Initialize();
}

void BundleLaunchProcedure::Build() {
    SubAppSystem::Configure([this](SubAppSystem::IOCShell& shell) {
        shell.subAppLoader = std::make_shared<BundleSubAppLoader>();
        shell.subAppResPreloader = std::make_shared<BundlePreloadingResLoader>();
        shell.subAppManager = std::make_shared<App::BundleSubAppManager>();
    });
}

void DevModeLaunchProcedure::Build() {
    SubAppSystem::Configure([this](SubAppSystem::IOCShell& shell) {
        shell.subAppLoader = std::make_shared<DevModeSubAppLoader>();
        shell.subAppResPreloader = std::make_shared<DevModePreloadingResLoader>();
        shell.subAppManager = std::make_shared<App::BundleSubAppManager>();
    });
}

} // namespace Orbina::Framework::Launcher
