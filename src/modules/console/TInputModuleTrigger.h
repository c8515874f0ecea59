/*
 * Replaces one input module with another on the current event system's object when a control's
 * event arrives. The template holds the shared part: Start finds the control on the trigger's own
 * object, Handler wraps OnHandle in a delegate, and OnHandle picks the pair of types for
 * ChangeComponent. A derived class decides which event gets that delegate and when. The canvas
 * trigger looks its canvas up at each scene change and does not read target.
 */
#pragma once
// Input-module triggers: when their console control fires, they swap the event system's input
// module between the system's touch module and the engine's standard pointer module.

#include <memory>

#include "modules/touch/OrbinaInputModule.h"
#include "platform/console/ConsoleControls.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/InputModules.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::DVDebugger {

// Names the module that is to remain: choosing one value removes the other value's module.
enum class IMInputMoudle { OrbinaInputModule = 0, StandaloneInputModule = 1 };

template <class T>
class TInputModuleTrigger : public Engine::Behaviour {
public:
    Engine::Ref<T> target;
    // Read when the event arrives, so a value changed after Start counts from the next event on.
    IMInputMoudle ImInputMoudle = IMInputMoudle::OrbinaInputModule;

    // An override that subscribes to the control must call this first, since target is empty until
    // it has run.
    void Start() override { target = GetComponent<T>(); }

    void OnHandle() {
        const auto es = Engine::EventSystem::current().Lock();
        const auto go = es ? es->GameObject().Lock() : nullptr;
        if (!go) {
            return;
        }
        switch (ImInputMoudle) {
        case IMInputMoudle::OrbinaInputModule:
            ChangeComponent<Engine::StandaloneInputModule, Touch::OrbinaInputModule>(go);
            break;
        case IMInputMoudle::StandaloneInputModule:
            ChangeComponent<Touch::OrbinaInputModule, Engine::StandaloneInputModule>(go);
            break;
        default:
            break;
        }
    }

    // Destroys go's TRemove (at the end of the frame), then adds a TAdd when it has none or
    // enables the one it has.
    template <class TRemove, class TAdd>
    static void ChangeComponent(const std::shared_ptr<Engine::GameObject>& go) {
        if (!go) {
            return;
        }
        // Destruction waits for the end of the frame, so both modules can be present on the object
        // until then.
        if (const auto remove = go->GetComponent<TRemove>().Lock()) {
            Engine::Object::Destroy(Engine::Ref<Engine::Object>(remove));
        }
        // An enabled TAdd is left as it is, so a repeated event does not add a second one.
        const auto add = go->GetComponent<TAdd>().Lock();
        if (!add) {
            go->AddComponent<TAdd>();
        } else if (!add->Enabled()) {
            add->SetEnabled(true);
        }
    }

protected:
    // A handler that calls OnHandle while this trigger lives.
    Runtime::Delegate<void()> Handler() {
        // The weak reference keeps the control's event from prolonging the trigger's life.
        // IsDestroyed covers the case where the trigger was destroyed but something still holds a
        // pointer to it.
        const std::weak_ptr<Engine::Object> weak = weak_from_this();
        return Runtime::Delegate<void()>([weak] {
            if (const auto self = std::dynamic_pointer_cast<TInputModuleTrigger>(weak.lock());
                self && !self->IsDestroyed()) {
                self->OnHandle();
            }
        });
    }
};

class IMButton : public TInputModuleTrigger<Engine::Button> {
public:
    void Start() override;
};

// Subscribes to an event that outlives the canvas, so each OnEnable needs its matching OnDisable
// to take the delegate off again.
class IMCanvas : public TInputModuleTrigger<Engine::Canvas> {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    Runtime::Delegate<void(Engine::Scene, Engine::Scene)> sceneChanged_;
};

class IMLongPressButton : public TInputModuleTrigger<Console::LongPressButton> {
public:
    void Start() override;
};

class IMMultiTapButton : public TInputModuleTrigger<Console::MultiTapButton> {
public:
    void Start() override;
};

ORBINA_TYPE(IMInputMoudle, "Orbina.Modules.DVDebugger.IMInputMoudle", "orbina_modules_console") {
    ORBINA_ENUM_VALUE(OrbinaInputModule);
    ORBINA_ENUM_VALUE(StandaloneInputModule);
}
ORBINA_TYPE(IMButton, "Orbina.Modules.DVDebugger.IMButton", "orbina_modules_console") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(ImInputMoudle);
}
ORBINA_TYPE(IMCanvas, "Orbina.Modules.DVDebugger.IMCanvas", "orbina_modules_console") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(ImInputMoudle);
}
ORBINA_TYPE(IMLongPressButton, "Orbina.Modules.DVDebugger.IMLongPressButton", "orbina_modules_console") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(ImInputMoudle);
}
ORBINA_TYPE(IMMultiTapButton, "Orbina.Modules.DVDebugger.IMMultiTapButton", "orbina_modules_console") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(ImInputMoudle);
}

} // namespace Orbina::Modules::DVDebugger
