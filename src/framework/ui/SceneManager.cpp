/*
 * Logs a fixed line and then raises the matching static event, so the line comes before anything
 * the listeners log.
 */
#include "framework/ui/SceneManager.h"

#include "platform/engine/Debug.h"

namespace Orbina::Framework::App {

void SceneManager::OnEnterTransitionFinish() {
    Engine::Debug::Log("=====OnEnterTransitionFinish======");
    onEnterTransitionFinish.Raise();
}

void SceneManager::OnExitTransitionStart() {
    Engine::Debug::Log("=====OnExitTransitionStart======");
    onExitTransitionStart.Raise();
}

} // namespace Orbina::Framework::App
