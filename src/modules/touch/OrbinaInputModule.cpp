/*
 * Turns each frame's mouse or touch state into began, moved and ended calls on TouchEvent
 * components. _events has one slot per served finger, which holds the receivers chosen at the
 * press or nothing; EventTouchBegan fills it, EventTouchMoved reads it and EventTouchEnded empties
 * it. _touches remembers the last state of each real finger, so a touch that vanishes can still be
 * ended at a known position. Lost focus, a scene exit and deactivation all go through
 * CancelAllTouch.
 */
#include "modules/touch/OrbinaInputModule.h"

#include <algorithm>

#include "framework/ui/SceneManager.h"
#include "platform/engine/ui/EventSystem.h"

namespace Orbina::Modules::Touch {
namespace {

Engine::Vector2 MouseNow() {
    const Engine::Vector3 m = Engine::Input::MousePosition();
    return Engine::Vector2(m.x, m.y);
}

} // namespace

void OrbinaInputModule::EnsureEvents() {
    // Sized only while empty, so a later change of maxFinger has no effect. A value of 2 serves
    // finger ids 0 and 1; zero or less leaves no slot, and Served then refuses every finger.
    if (_events.empty() && maxFinger > 0) {
        _events.resize(static_cast<std::size_t>(maxFinger));
    }
}

void OrbinaInputModule::Start() {
    EnsureEvents();
    // Guards against a second subscription. The delegate is kept as a member because OnDestroy
    // needs the same one to remove it, and it captures this, so it must not outlive the module.
    if (!subscribed_) {
        sceneExitHandler_ = Runtime::Delegate<void()>([this] { OnSceneExit(); });
        Framework::App::SceneManager::onExitTransitionStart.Add(sceneExitHandler_);
        subscribed_ = true;
    }
}

void OrbinaInputModule::OnDestroy() {
    if (subscribed_) {
        Framework::App::SceneManager::onExitTransitionStart.Remove(sceneExitHandler_);
        subscribed_ = false;
    }
}

void OrbinaInputModule::OnSceneExit() {
    // Nothing in this class resets the lock, so Process stays idle after a scene exit until
    // touchLock is cleared from outside.
    touchLock = true;
    DeactivateModule();
}

void OrbinaInputModule::UpdateModule() {
    const auto es = eventSystem().Lock();
    // Without focus the release may never be seen, so open touches are ended now instead of
    // leaving receivers pressed.
    if (_isTouch && (!es || !es->isFocused())) {
        CancelAllTouch();
        _isTouch = false;
    }
    // MouseEmulation detects movement by comparing these two positions, so the old one must be
    // saved before the new one is read.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = MouseNow();
}

void OrbinaInputModule::Process() {
    // While locked, ends are not read either. Lists that are open at that moment stay open unless
    // they are cancelled, as OnSceneExit does.
    if (touchLock) {
        return;
    }
    EnsureEvents();
    if (!Engine::Input::TouchSupported()) {
        MouseEmulation();
    } else {
        TouchList();
    }
}

void OrbinaInputModule::MouseEmulation() {
    const Engine::Vector2 p = m_MousePosition;
    const bool hasList = Served(0) && _events[0].has_value();
    if (Engine::Input::GetMouseButton(0)) {
        if (Engine::Input::GetMouseButtonDown(0)) {
            // A list still open at a new press means the release was missed. Ending it first keeps
            // began and ended calls paired for the receivers.
            if (hasList) {
                EventTouchEnded(p, 0);
            }
            EventTouchBegan(p, 0);
        } else if ((p - m_LastMousePosition).SqrMagnitude() > 0.0f) {
            EventTouchMoved(p, 0);
        }
    } else if (Engine::Input::GetMouseButtonUp(0) || hasList) {
        // The test of hasList also covers a button that is up without a release having been
        // reported in this frame.
        EventTouchEnded(p, 0);
    }
}

// Works in two passes: the first dispatches the touches reported in this frame, the second ends
// recorded fingers that are no longer reported.
void OrbinaInputModule::TouchList() {
    for (const Engine::Touch& touch : Engine::Input::Touches()) {
        if (touch.type == Engine::TouchType::Indirect) {
            continue;
        }
        // A finger beyond the served ones is skipped alone; the touches after it are still read.
        if (!Served(touch.fingerId)) {
            continue;
        }
        // Every served finger in the report is marked, stationary ones included, so the second
        // pass does not take it for lost.
        _touchTemp.push_back(touch.fingerId);
        // Must come before the dispatch: EventTouchEnded erases this record, and writing it
        // afterwards would leave an ended finger to be ended again in the next frame.
        _touches[touch.fingerId] = touch;
        switch (touch.phase) {
        case Engine::TouchPhase::Moved:
            EventTouchMoved(touch.position, touch.fingerId);
            break;
        case Engine::TouchPhase::Began:
            if (_events[static_cast<std::size_t>(touch.fingerId)]) {
                EventTouchEnded(touch.position, touch.fingerId);
                // Ending the old list forgot the finger's touch; this one is its touch now.
                _touches[touch.fingerId] = touch;
            }
            EventTouchBegan(touch.position, touch.fingerId);
            break;
        case Engine::TouchPhase::Ended:
        case Engine::TouchPhase::Canceled:
            EventTouchEnded(touch.position, touch.fingerId);
            break;
        case Engine::TouchPhase::Stationary:
            break;
        }
    }
    for (int finger = 0; finger < static_cast<int>(_events.size()); ++finger) {
        if (std::find(_touchTemp.begin(), _touchTemp.end(), finger) != _touchTemp.end()) {
            continue;
        }
        // For example, finger 1 was last seen at (40, 60) and this frame reports only finger 0:
        // finger 1 is ended at (40, 60).
        if (auto it = _touches.find(finger); it != _touches.end()) {
            EventTouchEnded(it->second.position, finger);
        }
    }
    _touchTemp.clear();
}

void OrbinaInputModule::EventTouchBegan(Engine::Vector2 position, int fingerId) {
    _isTouch = true;
    EnsureEvents();
    std::shared_ptr<Engine::PointerEventData> data;
    GetPointerData(fingerId, data, true);
    data->Reset();
    data->position = position;
    data->delta = Engine::Vector2();
    // Clears the inherited cache on every way out, also when a receiver throws.
    struct ClearCache {
        std::vector<Engine::RaycastResult>& cache;
        ~ClearCache() { cache.clear(); }
    } clearCache{m_RaycastResultCache};
    if (const auto es = eventSystem().Lock()) {
        es->RaycastAll(*data, m_RaycastResultCache);
    }
    Receivers list;
    // Iterates over a copy because a receiver's callback could cause another ray-cast into the
    // same cache.
    const auto hits = m_RaycastResultCache;
    for (const auto& hit : hits) {
        const auto go = hit.gameObject.Lock();
        if (!go) {
            continue;
        }
        const auto receiverRef = go->GetComponent<TouchEvent>();
        const auto receiver = receiverRef.Lock();
        // A sleeping receiver neither joins nor swallows, so the touch passes through to what lies
        // behind it. A receiver hit twice is called once.
        if (!receiver || receiver->isSleep ||
            std::find(list.begin(), list.end(), receiverRef) != list.end()) {
            continue;
        }
        receiver->OnTouchBegan(position, fingerId);
        list.push_back(receiverRef);
        // Read only after OnTouchBegan, because the began callback's code can change the flag for
        // this very touch. If A does not swallow and B behind it does, the list is A, B and
        // nothing further back is asked.
        if (receiver->isSwallowTouch) {
            break;
        }
    }
    // The list is stored only after all began calls, so a ForceEndTouch made from within a began
    // callback does not find it yet.
    if (Served(fingerId)) {
        auto& slot = _events[static_cast<std::size_t>(fingerId)];
        if (list.empty()) {
            slot.reset();
        } else {
            slot = std::move(list);
        }
    }
}

void OrbinaInputModule::EventTouchMoved(Engine::Vector2 position, int fingerId) {
    if (!Served(fingerId) || !_events[static_cast<std::size_t>(fingerId)]) {
        return;
    }
    // A copy, since a receiver may call ForceEndTouch while handling the move, which erases from
    // the stored list.
    const Receivers list = *_events[static_cast<std::size_t>(fingerId)];
    for (const auto& ref : list) {
        if (const auto r = ref.Lock()) {
            r->OnTouchMoved(position, fingerId);
        }
    }
}

void OrbinaInputModule::EventTouchEnded(Engine::Vector2 position, int fingerId) {
    _isTouch = false;
    // Forgetting the recorded touch also when there is no list keeps a finger that met no
    // receiver from being ended again as lost in every later frame.
    _touches.erase(fingerId);
    if (!Served(fingerId) || !_events[static_cast<std::size_t>(fingerId)]) {
        return;
    }
    // The slot is emptied before the calls, so a ForceEndTouch from an ended callback finds no
    // list and cannot end the touch a second time.
    Receivers list = std::move(*_events[static_cast<std::size_t>(fingerId)]);
    _events[static_cast<std::size_t>(fingerId)].reset();
    for (const auto& ref : list) {
        if (const auto r = ref.Lock()) {
            r->OnTouchEnded(position, fingerId);
        }
    }
}

void OrbinaInputModule::CancelAllTouch() {
    const bool emulated = !Engine::Input::TouchSupported();
    for (int finger = static_cast<int>(_events.size()) - 1; finger >= 0; --finger) {
        if (!_events[static_cast<std::size_t>(finger)]) {
            continue;
        }
        if (emulated) {
            EventTouchEnded(MouseNow(), finger);
        } else if (auto it = _touches.find(finger); it != _touches.end()) {
            EventTouchEnded(it->second.position, finger);
        }
    }
    // Also drops lists of real fingers without a recorded touch; those receive no ended call, as
    // there is no position to give.
    for (auto& slot : _events) {
        slot.reset();
    }
    _touches.clear();
}

void OrbinaInputModule::ForceEndTouch(const std::shared_ptr<TouchEvent>& touchEvent, int fingerId) {
    if (!touchEvent || !Served(fingerId) || !_events[static_cast<std::size_t>(fingerId)]) {
        return;
    }
    Engine::Vector2 position = MouseNow();
    // The position comes from the current touches if the finger is among them, otherwise from its
    // last record, otherwise it stays (0, 0).
    if (Engine::Input::TouchSupported()) {
        position = Engine::Vector2();
        bool found = false;
        for (const auto& t : Engine::Input::Touches()) {
            if (t.fingerId == fingerId) {
                position = t.position;
                found = true;
                break;
            }
        }
        if (!found) {
            if (auto it = _touches.find(fingerId); it != _touches.end()) {
                position = it->second.position;
            }
        }
    }
    touchEvent->OnTouchEnded(position, fingerId);
    // Looked up only after the call, because the receiver's callback may have ended the finger and
    // emptied the slot.
    auto& slot = _events[static_cast<std::size_t>(fingerId)];
    if (!slot) {
        return;
    }
    const Engine::Ref<TouchEvent> ref(touchEvent);
    slot->erase(std::remove(slot->begin(), slot->end(), ref), slot->end());
    // A slot is either unset or holds at least one receiver; an empty list left here would count
    // as an open touch in MouseEmulation and TouchList.
    if (slot->empty()) {
        slot.reset();
    }
}

void OrbinaInputModule::DeactivateModule() {
    Engine::PointerInputModule::DeactivateModule();
    CancelAllTouch();
    m_PointerData.clear();
}

std::optional<OrbinaInputModule::Receivers> OrbinaInputModule::FingerReceivers(int fingerId) const {
    if (!Served(fingerId)) {
        return std::nullopt;
    }
    return _events[static_cast<std::size_t>(fingerId)];
}

std::string OrbinaInputModule::ToString() const {
    if (!Engine::Input::TouchSupported()) {
        std::string text = "Input: Faked";
        if (auto it = m_PointerData.find(0); it != m_PointerData.end() && it->second) {
            text += "\n" + it->second->ToString();
        }
        return text;
    }
    std::string text = "Input: Touch";
    for (const auto& [id, data] : m_PointerData) {
        if (data) {
            text += "\n" + data->ToString();
        }
    }
    return text;
}

} // namespace Orbina::Modules::Touch
