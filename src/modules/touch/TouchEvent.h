#pragma once
// A touch receiver: three handler chains (began, moved, ended) and three flags. The began chain's
// result code sets whether the receiver passes events on and whether it swallows the touch.

#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Touch {

// Handlers returning a result code, called in the order added; the last one's result counts.
// The list is swapped whole on every change, so a handler may change the chain while it runs.
class TouchCallbackChain {
public:
    using Handler = Runtime::Delegate<int(Engine::Vector2, int)>;

    void Add(Handler h);
    void Remove(const Handler& h);
    void Clear() { list_.reset(); }
    bool Empty() const { return !list_ || list_->empty(); }
    // The last handler's result; nothing without handlers.
    std::optional<int> Invoke(const Engine::Vector2& position, int fingerId) const;

private:
    std::shared_ptr<const std::vector<Handler>> list_;
};

class TouchEvent : public Engine::Behaviour {
public:
    using TouchCallback = TouchCallbackChain::Handler;

    bool isPassEvent = true;
    bool isSwallowTouch = true;
    bool isSleep = true;
    TouchCallbackChain callbackBegan;
    TouchCallbackChain callbackMoved;
    TouchCallbackChain callbackEnded;

    void OnTouchBegan(Engine::Vector2 position, int fingerId);
    void OnTouchMoved(Engine::Vector2 position, int fingerId);
    void OnTouchEnded(Engine::Vector2 position, int fingerId);
    // Ends this receiver's part in the finger's touch when the system's touch module runs.
    void ForceEndTouch(int fingerId);
    void SetBeganCallback(TouchCallback callback);
    void SetMovedCallback(TouchCallback callback);
    void SetEndedCallback(TouchCallback callback);
    void Remove();

    void OnDestroy() override;
};

class TouchManager {
public:
    TouchManager() = delete;
    static std::shared_ptr<TouchEvent> BindTouch(const std::shared_ptr<Engine::GameObject>& obj,
                                                 bool isSleep = false);
    static void UnbindTouch(const std::shared_ptr<Engine::GameObject>& obj);
    static std::shared_ptr<TouchEvent> AwakeTouch(const std::shared_ptr<Engine::GameObject>& obj);
    static std::shared_ptr<TouchEvent> SleepTouch(const std::shared_ptr<Engine::GameObject>& obj);
};

ORBINA_TYPE(TouchEvent, "Orbina.Modules.Touch.TouchEvent", "orbina_modules_touch") {
    using T = TouchEvent;
    t.Base<Engine::Object>();
    ORBINA_FIELD(isPassEvent);
    ORBINA_FIELD(isSwallowTouch);
    ORBINA_FIELD(isSleep);
    t.Event<&T::callbackBegan>("callbackBegan");
    t.Event<&T::callbackMoved>("callbackMoved");
    t.Event<&T::callbackEnded>("callbackEnded");
    ORBINA_METHOD(OnTouchBegan);
    ORBINA_METHOD(OnTouchMoved);
    ORBINA_METHOD(OnTouchEnded);
    ORBINA_METHOD(ForceEndTouch);
    ORBINA_METHOD(SetBeganCallback);
    ORBINA_METHOD(SetMovedCallback);
    ORBINA_METHOD(SetEndedCallback);
    ORBINA_METHOD(Remove);
}

ORBINA_TYPE(TouchManager, "Orbina.Modules.Touch.TouchManager", "orbina_modules_touch") {
    using M = TouchManager;
    t.Method<&M::BindTouch>("BindTouch", Runtime::MemberFlags::Static).Defaults({Runtime::Boxed(false)});
    t.Method<&M::UnbindTouch>("UnbindTouch", Runtime::MemberFlags::Static);
    t.Method<&M::AwakeTouch>("AwakeTouch", Runtime::MemberFlags::Static);
    t.Method<&M::SleepTouch>("SleepTouch", Runtime::MemberFlags::Static);
}

} // namespace Orbina::Modules::Touch
