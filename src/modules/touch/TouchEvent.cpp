/*
 * The receiving side of touches: callback chains, the component that feeds touches into them, and
 * the helpers that attach it to game objects. The began callback's code sets two flags that steer
 * the rest of the touch: isPassEvent gates moves and ends here, while isSwallowTouch tells
 * OrbinaInputModule to stop looking for receivers. Changing a chain replaces its list instead of
 * editing it, so handlers may alter the chain that is calling them.
 */
#include "modules/touch/TouchEvent.h"

#include <algorithm>

#include "modules/touch/OrbinaInputModule.h"
#include "platform/engine/ui/EventSystem.h"

namespace Orbina::Modules::Touch {

void TouchCallbackChain::Add(Handler h) {
    if (!h) {
        return;
    }
    auto next = std::make_shared<std::vector<Handler>>(list_ ? *list_ : std::vector<Handler>{});
    next->push_back(std::move(h));
    list_ = std::move(next);
}

void TouchCallbackChain::Remove(const Handler& h) {
    if (!list_ || !h) {
        return;
    }
    // Searches from the back, so the handler added last goes first. For A, B, A the distance to
    // rend is 3, and minus 1 gives index 2, the last A.
    auto it = std::find(list_->rbegin(), list_->rend(), h);
    if (it == list_->rend()) {
        return;
    }
    auto next = std::make_shared<std::vector<Handler>>(*list_);
    next->erase(next->begin() + (std::distance(it, list_->rend()) - 1));
    list_ = std::move(next);
}

std::optional<int> TouchCallbackChain::Invoke(const Engine::Vector2& position, int fingerId) const {
    // Holding the list keeps it alive if a handler clears or changes the chain; such changes take
    // effect from the next Invoke.
    const auto list = list_;
    if (!list || list->empty()) {
        return std::nullopt;
    }
    int result = 0;
    for (const auto& h : *list) {
        // The last handler decides: codes 2 and then 0 give 0.
        result = h(position, fingerId);
    }
    return result;
}

void TouchEvent::OnTouchBegan(Engine::Vector2 position, int fingerId) {
    // Without a began callback the flags stay as they are, and moves and ends follow them.
    if (isSleep || callbackBegan.Empty()) {
        return;
    }
    const auto code = callbackBegan.Invoke(position, fingerId);
    // Code 0 keeps the flags, including those an earlier touch set. 2 turns both off, 3 only
    // passes, 4 only swallows, and any other value, such as 1, turns both on.
    switch (code.value_or(0)) {
    case 0:
        break;
    case 2:
        isPassEvent = false;
        isSwallowTouch = false;
        break;
    case 3:
        isPassEvent = true;
        isSwallowTouch = false;
        break;
    case 4:
        isPassEvent = false;
        isSwallowTouch = true;
        break;
    default:
        isPassEvent = true;
        isSwallowTouch = true;
        break;
    }
}

void TouchEvent::OnTouchMoved(Engine::Vector2 position, int fingerId) {
    if (!isSleep && isPassEvent) {
        callbackMoved.Invoke(position, fingerId);
    }
}

void TouchEvent::OnTouchEnded(Engine::Vector2 position, int fingerId) {
    // A receiver put to sleep in the middle of a touch gets no ended callback for it.
    if (!isSleep && isPassEvent) {
        callbackEnded.Invoke(position, fingerId);
    }
}

void TouchEvent::ForceEndTouch(int fingerId) {
    const auto es = Engine::EventSystem::current().Lock();
    const auto module =
        es ? std::dynamic_pointer_cast<OrbinaInputModule>(es->currentInputModule().Lock()) : nullptr;
    // Does nothing when there is no event system or its current module is of another type.
    if (module) {
        module->ForceEndTouch(std::static_pointer_cast<TouchEvent>(shared_from_this()), fingerId);
    }
}

void TouchEvent::SetBeganCallback(TouchCallback callback) {
    // Replaces all earlier handlers. An empty callback just leaves the chain empty, since Add
    // ignores it.
    callbackBegan.Clear();
    callbackBegan.Add(std::move(callback));
}

void TouchEvent::SetMovedCallback(TouchCallback callback) {
    callbackMoved.Clear();
    callbackMoved.Add(std::move(callback));
}

void TouchEvent::SetEndedCallback(TouchCallback callback) {
    callbackEnded.Clear();
    callbackEnded.Add(std::move(callback));
}

void TouchEvent::Remove() {
    Engine::Object::Destroy(Engine::Ref<Engine::Object>(shared_from_this()));
}

void TouchEvent::OnDestroy() {
    // Releases whatever the handlers captured, which could otherwise keep objects alive as long as
    // this component is referenced.
    callbackBegan.Clear();
    callbackMoved.Clear();
    callbackEnded.Clear();
}

std::shared_ptr<TouchEvent> TouchManager::BindTouch(const std::shared_ptr<Engine::GameObject>& obj,
                                                    bool isSleep) {
    if (!obj || obj->IsDestroyed()) {
        throw Runtime::ArgumentNullException("obj");
    }
    // An existing component is reused with its callbacks and flags, so binding again changes only
    // isSleep.
    auto touch = obj->GetComponent<TouchEvent>().Lock();
    if (!touch) {
        touch = obj->AddComponent<TouchEvent>().Lock();
    }
    touch->isSleep = isSleep;
    return touch;
}

void TouchManager::UnbindTouch(const std::shared_ptr<Engine::GameObject>& obj) {
    if (!obj) {
        return;
    }
    if (const auto touch = obj->GetComponent<TouchEvent>().Lock()) {
        Engine::Object::Destroy(Engine::Ref<Engine::Object>(touch));
    }
}

std::shared_ptr<TouchEvent> TouchManager::AwakeTouch(const std::shared_ptr<Engine::GameObject>& obj) {
    return BindTouch(obj, false);
}

std::shared_ptr<TouchEvent> TouchManager::SleepTouch(const std::shared_ptr<Engine::GameObject>& obj) {
    // Adds the component, asleep, if the object has none yet.
    return BindTouch(obj, true);
}

} // namespace Orbina::Modules::Touch
