/*
 * Turns mouse or touch state into pointer-down, pointer-up and click events. Each frame Process
 * picks the source, fetches the pointer's record and updates its position, then calls Press or
 * Release when the state asks for it. Both ray-cast through the event system first, and Release
 * relies on the targets that Press left in the record. Enabling or disabling a module makes the
 * event system on the same object choose again.
 */
#include "platform/engine/ui/InputModules.h"

#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/ExecuteEvents.h"
#include "platform/engine/ui/Input.h"

namespace Engine {

Ref<EventSystem> BaseInputModule::eventSystem() const {
    return GetComponent<EventSystem>();
}

void BaseInputModule::OnEnable() {
    if (const auto es = eventSystem().Lock()) {
        es->UpdateModules();
    }
}

void BaseInputModule::OnDisable() {
    if (const auto es = eventSystem().Lock()) {
        if (es->currentInputModule().Lock().get() == this) {
            es->UpdateModules();
        }
    }
}

// Takes the first candidate that has an object, so the list must already be sorted front-most
// first, as RaycastAll leaves it. With no such candidate the result has a null object.
RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& candidates) {
    for (const auto& c : candidates) {
        if (c.gameObject) {
            return c;
        }
    }
    return RaycastResult{};
}

// False means either found or missing without being made, so callers that pass create as false
// must check data for null.
bool PointerInputModule::GetPointerData(int id, std::shared_ptr<PointerEventData>& data, bool create) {
    auto it = m_PointerData.find(id);
    if (it != m_PointerData.end()) {
        data = it->second;
        return false;
    }
    if (!create) {
        data = nullptr;
        return false;
    }
    data = std::make_shared<PointerEventData>(eventSystem());
    data->pointerId = id;
    m_PointerData[id] = data;
    return true;
}

void PointerInputModule::RemovePointerData(const std::shared_ptr<PointerEventData>& data) {
    if (data) {
        m_PointerData.erase(data->pointerId);
    }
}

void PointerInputModule::ClearSelection() {
    m_PointerData.clear();
    if (const auto es = eventSystem().Lock()) {
        es->SetSelectedGameObject(nullptr);
    }
}

std::string PointerInputModule::PointerDataText() const {
    std::string text;
    for (const auto& [id, data] : m_PointerData) {
        if (data) {
            text += data->ToString();
        }
    }
    return text;
}

bool StandaloneInputModule::CastUnder(PointerEventData& data) {
    const auto es = eventSystem().Lock();
    if (!es) {
        return false;
    }
    es->RaycastAll(data, m_RaycastResultCache);
    data.pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
    // The chosen hit was copied into the record above, so the cache can be emptied and does not
    // hold on to the other hits between casts.
    m_RaycastResultCache.clear();
    return true;
}

void StandaloneInputModule::Press(const std::shared_ptr<PointerEventData>& data) {
    if (!CastUnder(*data)) {
        return;
    }
    const auto hit = data->pointerCurrentRaycast.gameObject;
    data->eligibleForClick = true;
    data->pressPosition = data->position;
    data->pointerPressRaycast = data->pointerCurrentRaycast;
    // The press position and hit are stored before this call so that pointer-down handlers can
    // read them; pointerPress is set only afterwards.
    auto press =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(hit, *data, &ExecuteEvents::pointerDownHandler);
    // Lets an object that handles only clicks be pressed. If a label without handlers is hit
    // inside a button with a click handler, pointerPress is the button and rawPointerPress the
    // label.
    if (!press) {
        press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    }
    data->pointerPress = press;
    data->rawPointerPress = hit;
}

void StandaloneInputModule::Release(const std::shared_ptr<PointerEventData>& data) {
    if (!CastUnder(*data)) {
        return;
    }
    // Goes to the pressed object, not the one now under the pointer, so an object also hears of a
    // release that happens elsewhere.
    ExecuteEvents::Execute<IPointerUpHandler>(data->pointerPress, *data, &ExecuteEvents::pointerUpHandler);
    const auto clickHandler =
        ExecuteEvents::GetEventHandler<IPointerClickHandler>(data->pointerCurrentRaycast.gameObject);
    // A click needs press and release to resolve to the same object: pressed on A and released
    // over B, A gets pointer-up but no click. An up handler can also prevent it by clearing
    // eligibleForClick.
    if (data->pointerPress && data->pointerPress == clickHandler && data->eligibleForClick) {
        ++data->clickCount;
        ExecuteEvents::Execute<IPointerClickHandler>(data->pointerPress, *data,
                                                     &ExecuteEvents::pointerClickHandler);
    }
    // Cleared only after the handlers have run, since they may read these fields.
    data->eligibleForClick = false;
    data->pointerPress = nullptr;
    data->rawPointerPress = nullptr;
}

void StandaloneInputModule::Process() {
    const bool touch = Input::TouchSupported() && Input::TouchCount() > 0;
    std::shared_ptr<PointerEventData> data;
    if (touch) {
        const Touch t = Input::GetTouch(0);
        GetPointerData(t.fingerId, data, true);
        // Must precede the position update: moving from (10, 10) to (13, 14) gives a delta of (3,
        // 4), while the reverse order would give zero.
        data->delta = t.position - data->position;
        data->position = t.position;
        if (t.phase == TouchPhase::Began) {
            Press(data);
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            Release(data);
            // Follows Release, which still needs the record; a later touch with the same finger id
            // then starts with a fresh one.
            RemovePointerData(data);
        }
        // Mouse buttons are not looked at in a frame with touches, so one contact is not handled
        // twice.
        return;
    }
    GetPointerData(kMouseLeftId, data, true);
    const Vector3 mouse = Input::MousePosition();
    data->delta = Vector2(mouse.x, mouse.y) - data->position;
    data->position = Vector2(mouse.x, mouse.y);
    // Down is handled before up, so a press and release reported in the same frame still make a
    // complete click.
    if (Input::GetMouseButtonDown(0)) {
        Press(data);
    }
    if (Input::GetMouseButtonUp(0)) {
        Release(data);
    }
}

void StandaloneInputModule::DeactivateModule() {
    ClearSelection();
}

} // namespace Engine
