/*
 * Carries out a module switch as one coroutine chain that begins when the component starts. The
 * steps communicate through static fields of SubAppInfo: NextModuleKey has to be set before the
 * scene starts, and CurrentModuleKey names the old module up to the unload and the new one from
 * the launch on. The order matters, since the old module must be unloaded while its key is still
 * the current one.
 */
#include "modules/subappsys/SubAppTransition.h"

#include "foundation/logging/LogManager.h"
#include "framework/resources/AddressablesManager.h"
#include "framework/resources/AysncLoaderManger.h"
#include "hostbridge/events/CustomEventListener.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/runtime/Exceptions.h"
#include "subapps/core/SubAppInfo.h"
#include "subapps/core/SubAppSysUtility.h"
#include "subapps/core/SubAppSystem.h"

namespace Orbina::Modules::SubAppSys {

namespace {

const std::shared_ptr<Log::ILog>& TransitionLog() {
    static const auto log = Log::LogManager::GetLogger("Orbina.Modules.SubAppSys.SubAppTransition");
    return log;
}

} // namespace

void SubAppTransition::Start() {
    Process();
}

void SubAppTransition::Process() {
    // The task is dropped, so an exception could not reach a caller here; Switch catches and logs
    // its own.
    Switch();
}

Runtime::Task<> SubAppTransition::Switch() {
    try {
        ShowCapture();
        Addressable::AsyncLoader::AysncLoaderManger::Instance()->ReleaseLuas();
        Addressable::AddressablesManager::UnloadAllAsset();
        // With no current module there is nothing to unload, but ModuleExit and the launch still
        // run.
        if (!SubAppInfo::CurrentModuleKey.empty()) {
            auto unload = Orbina::SubAppSys::SubAppSystem::UnloadAsync(SubAppInfo::CurrentModuleKey);
            co_await unload;
        }
        SubAppSysUtility::ModuleExit(std::nullopt);
        auto launch = LaunchAsync();
        co_await launch;
    } catch (const std::exception& e) {
        TransitionLog()->Error("The switch to " + SubAppInfo::NextModuleKey.value_or("(none)") + " stopped",
                               e);
    }
}

Runtime::Task<> SubAppTransition::LaunchAsync() {
    // The new key becomes current before the launch, so it stays in place even when the launch
    // throws. Without a next key it becomes empty.
    SubAppInfo::CurrentModuleKey = SubAppInfo::NextModuleKey.value_or("");
    auto launch = Orbina::SubAppSys::SubAppSystem::LaunchAsync(SubAppInfo::CurrentModuleKey,
                                                               Orbina::SubAppSys::SubAppLaunchMode::Single);
    co_await launch;
    SubAppSysUtility::ModuleEnter(std::nullopt);
    // An entry scene that is already set wins; the lookup by module key only fills an empty one.
    if (SubAppInfo::EntryScene.empty())
        SubAppInfo::EntryScene = SubAppInfo::GetEntryScene(SubAppInfo::CurrentModuleKey);
    auto load = Addressable::AddressablesManager::LoadSceneAsync(SubAppInfo::EntryScene,
                                                                 Engine::LoadSceneMode::Single, true, 100);
    // Only a failure that surfaces at the await is absorbed. An exception from the LoadSceneAsync
    // call itself passes on to the caller.
    try {
        auto loaded = load.Task();
        co_await loaded;
    } catch (const std::exception&) {
        // The store has reported the failed load; the entry is announced all the same.
    }
    EventListener::CustomEventListener::DispatchEvent(kEnterEvent, SubAppInfo::CurrentModuleKey);
}

void SubAppTransition::ShowCapture() {
    const auto capture = SubAppInfo::ScreenTexture2D;
    if (!capture)
        return;
    auto child = Transform()->Find("Image").Lock();
    // When called from Switch, this exception ends the switch before any asset has been released.
    if (!child)
        throw Runtime::NullReferenceException("The switch scene has no child \"Image\"");
    auto image = child->GameObject()->GetComponent<Engine::Image>().Lock();
    if (!image)
        throw Runtime::NullReferenceException("The child \"Image\" has no image");
    // Setting the texture on the image's own material would also change whatever else shares that
    // material.
    auto material = std::make_shared<Engine::Material>(*image->material());
    material->SetMainTexture(capture);
    image->SetMaterial(material);
    // Makes the capture single-use: another call without a new capture returns at the top and
    // leaves the image alone.
    SubAppInfo::ScreenTexture2D = nullptr;
}

} // namespace Orbina::Modules::SubAppSys
