/*
 * Carries event state between the input modules, the event system and the handlers. A pointer
 * record can live for several frames: the module updates its position, stores the current ray-cast
 * hit in it and remembers what was pressed, so that a release can be matched with its press.
 * Handlers receive records by non-const reference, so what one handler changes the next one sees.
 * The blocks at the end register the records with the runtime's type system.
 */
#pragma once
// The records the event system hands to handlers: the base record, the pointer record and the
// axis (navigation) record, and one ray-cast hit.

#include <limits>
#include <memory>
#include <string>

#include "platform/engine/EngineTypes.h"
#include "platform/engine/GameObject.h"

namespace Engine {

class EventSystem;
class BaseRaycaster;
class BaseInputModule;

struct RaycastResult {
    Ref<GameObject> gameObject;
    Ref<BaseRaycaster> module;
    float distance = 0.0f;
    int index = 0;
    int depth = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector2 screenPosition;

    bool isValid() const;
    void Clear() { *this = RaycastResult{}; }
};

// Not each record is owned by a shared pointer: EventSystem::SetSelectedGameObject builds one on
// the stack, and shared_from_this on that one throws std::bad_weak_ptr.
class BaseEventData : public std::enable_shared_from_this<BaseEventData> {
public:
    explicit BaseEventData(Ref<EventSystem> eventSystem) : eventSystem_(std::move(eventSystem)) {}
    virtual ~BaseEventData() = default;

    Ref<EventSystem> eventSystem() const { return eventSystem_; }
    Ref<BaseInputModule> currentInputModule() const;
    Ref<GameObject> selectedObject() const;
    void SetSelectedObject(const Ref<GameObject>& go) const;
    bool used() const { return used_; }
    // Only marks the record. ExecuteEvents::Execute does not read the mark, so the remaining
    // handlers still run; it stays set until Reset.
    void Use() { used_ = true; }
    void Reset() { used_ = false; }

private:
    Ref<EventSystem> eventSystem_;
    bool used_ = false;
};

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

class AxisEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;
    Vector2 moveVector;
    MoveDirection moveDir = MoveDirection::None;
};

class PointerEventData : public BaseEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };

    using BaseEventData::BaseEventData;

    // The default equals PointerInputModule::kMouseLeftId; GetPointerData overwrites it with the
    // id the record is stored under.
    int pointerId = -1;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    InputButton button = InputButton::Left;
    int clickCount = 0;
    float clickTime = 0.0f;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    Ref<GameObject> pointerEnter;
    // The object that took pointer-down or, if none did, the nearest one up the hierarchy with a
    // click handler; rawPointerPress keeps the object actually hit.
    Ref<GameObject> pointerPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    // The position a caller reads as the current ray cast's object.
    Ref<GameObject> pointerCurrentRaycastObject() const { return pointerCurrentRaycast.gameObject; }
    // A readable dump of the record, for the input modules' descriptions.
    std::string ToString() const;
};

ORBINA_TYPE(MoveDirection, "Vireo.EventSystems.MoveDirection", "Vireo.UI") {
    ORBINA_ENUM_VALUE(Left);
    ORBINA_ENUM_VALUE(Up);
    ORBINA_ENUM_VALUE(Right);
    ORBINA_ENUM_VALUE(Down);
    ORBINA_ENUM_VALUE(None);
}
ORBINA_TYPE(BaseEventData, "Vireo.EventSystems.BaseEventData", "Vireo.UI") {
    t.Property<&BaseEventData::used>("used");
    ORBINA_METHOD(Use);
}
ORBINA_TYPE(AxisEventData, "Vireo.EventSystems.AxisEventData", "Vireo.UI") {
    t.Base<BaseEventData>();
    ORBINA_FIELD(moveVector);
    ORBINA_FIELD(moveDir);
}
ORBINA_TYPE(PointerEventData, "Vireo.EventSystems.PointerEventData", "Vireo.UI") {
    t.Base<BaseEventData>();
    ORBINA_FIELD(pointerId);
    ORBINA_FIELD(position);
    ORBINA_FIELD(delta);
    ORBINA_FIELD(pressPosition);
    ORBINA_FIELD(clickCount);
    ORBINA_FIELD(dragging);
}

} // namespace Engine
