#pragma once
// The system's input module: touches (or the mouse as finger 0 where there is no touch support)
// are ray-cast once when a finger goes down; the awake receivers met front to back join that
// finger's list until one swallows the touch, and the finger's moves and end go to that list.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "modules/touch/TouchEvent.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/InputModules.h"
#include "platform/runtime/Delegate.h"

namespace Orbina::Modules::Touch {

class OrbinaInputModule : public Engine::PointerInputModule {
public:
    using Receivers = std::vector<Engine::Ref<TouchEvent>>;

    int maxFinger = 1;
    bool touchLock = false;

    std::string ToString() const override;
    void Start() override;
    void OnDestroy() override;
    void Process() override;
    void DeactivateModule() override;
    void UpdateModule() override;
    virtual void EventTouchBegan(Engine::Vector2 position, int fingerId);

    // Ends one receiver's part in the finger's touch; the others keep receiving it. A finger
    // outside the served ones does nothing.
    void ForceEndTouch(const std::shared_ptr<TouchEvent>& touchEvent, int fingerId);

    // The receivers of the finger's touch, or none (for tests and tools).
    std::optional<Receivers> FingerReceivers(int fingerId) const;

protected:
    Engine::Vector2 m_LastMousePosition;
    Engine::Vector2 m_MousePosition;
    bool _isTouch = false;
    std::vector<std::optional<Receivers>> _events;
    std::map<int, Engine::Touch> _touches;
    std::vector<int> _touchTemp;

private:
    bool Served(int fingerId) const { return fingerId >= 0 && fingerId < static_cast<int>(_events.size()); }
    void EnsureEvents();
    void MouseEmulation();
    void TouchList();
    void EventTouchMoved(Engine::Vector2 position, int fingerId);
    void EventTouchEnded(Engine::Vector2 position, int fingerId);
    void CancelAllTouch();
    void OnSceneExit();

    Runtime::Delegate<void()> sceneExitHandler_;
    bool subscribed_ = false;
};

ORBINA_TYPE(OrbinaInputModule, "Orbina.Modules.Touch.OrbinaInputModule", "orbina_modules_touch") {
    t.Base<Engine::PointerInputModule>();
    ORBINA_FIELD(maxFinger);
    ORBINA_FIELD(touchLock);
    ORBINA_METHOD(ForceEndTouch);
}

} // namespace Orbina::Modules::Touch
