/*
 * Starts a switch between sub-apps and looks up entry scenes. LoadModuleAsync leaves the target in
 * static fields and starts Begin, which captures the screen and then loads the switch scene. The
 * fields are shared by the whole process, so a second request overwrites the target of the first.
 */
#include "subapps/core/SubAppInfo.h"

#include "foundation/singletons/CoroutineTool.h"
#include "platform/engine/Rect.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Screen.h"
#include "platform/runtime/Exceptions.h"
#include "subapps/core/SubAppSystem.h"

namespace Orbina::Modules::SubAppSys {

namespace {

Engine::Coroutine Begin() {
    // The capture comes first because a Single load replaces the scene that is to be captured.
    co_yield SubAppInfo::GetCapture();
    co_yield Engine::SceneManager::LoadSceneAsync(SubAppInfo::kSwitchScene, Engine::LoadSceneMode::Single);
}

} // namespace

void SubAppInfo::LoadModuleAsync(const std::optional<std::string>& nextModuleKey,
                                 const std::string& entryScene) {
    // Both fields are set before the coroutine starts, so no step of the switch can see the
    // previous target.
    NextModuleKey = nextModuleKey;
    EntryScene = entryScene;
    Framework::Base::Tools::CoroutineTool::Instance().Lock()->StartCoroutine(Begin());
}

Engine::Coroutine SubAppInfo::GetCapture() {
    co_yield Engine::WaitForEndOfFrame{};
    const int width = Engine::Screen::Width();
    const int height = Engine::Screen::Height();
    auto texture = std::make_shared<Engine::Texture2D>(width, height, Engine::TextureFormat::RGB24, false);
    texture->ReadPixels(Engine::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), 0,
                        0);
    texture->Apply();
    co_yield nullptr;
    // Published only after the pixels are read and applied, so readers never get a half-filled
    // texture.
    ScreenTexture2D = texture;
}

std::string SubAppInfo::GetEntryScene(const std::optional<std::string>& moduleId) {
    const std::string id = moduleId && !moduleId->empty() ? *moduleId : CurrentModuleKey;
    const auto subApp = Orbina::SubAppSys::SubAppSystem::GetSubApp(id);
    if (!subApp)
        return "";
    // The entry is null until StartupAsync has run, and stays null when its key matched nothing.
    if (!subApp->entry)
        throw Runtime::NullReferenceException("The sub-app " + id + " has no chosen entry");
    return subApp->entry->resKey.value_or("");
}

} // namespace Orbina::Modules::SubAppSys
