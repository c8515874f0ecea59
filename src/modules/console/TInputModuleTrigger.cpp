/*
 * Hooks each trigger's handler to the event that fires it: the three button triggers do so in
 * Start, once the base Start has filled target, while the canvas trigger listens for scene changes
 * as long as it is enabled.
 */
#include "modules/console/TInputModuleTrigger.h"

namespace Orbina::Modules::DVDebugger {

void IMButton::Start() {
    TInputModuleTrigger::Start();
    if (const auto button = target.Lock()) {
        button->onClick.Add(Handler());
    }
}

void IMCanvas::OnEnable() {
    const auto handle = Handler();
    const std::weak_ptr<Engine::Object> weak = weak_from_this();
    // Kept in a member so that OnDisable can hand Remove the very delegate added here. A scene
    // change does nothing when the trigger is gone or its canvas is missing or disabled.
    sceneChanged_ =
        Runtime::Delegate<void(Engine::Scene, Engine::Scene)>([weak, handle](Engine::Scene, Engine::Scene) {
            const auto self = std::dynamic_pointer_cast<IMCanvas>(weak.lock());
            const auto canvas = self ? self->GetComponent<Engine::Canvas>().Lock() : nullptr;
            if (canvas && canvas->Enabled()) {
                handle();
            }
        });
    Engine::SceneManager::ActiveSceneChanged().Add(sceneChanged_);
}

void IMCanvas::OnDisable() {
    Engine::SceneManager::ActiveSceneChanged().Remove(sceneChanged_);
}

void IMLongPressButton::Start() {
    TInputModuleTrigger::Start();
    if (const auto button = target.Lock()) {
        button->onLongPress.Add(Handler());
    }
}

void IMMultiTapButton::Start() {
    TInputModuleTrigger::Start();
    if (const auto button = target.Lock()) {
        button->onClick.Add(Handler());
    }
}

} // namespace Orbina::Modules::DVDebugger
