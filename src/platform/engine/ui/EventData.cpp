/*
 * Answers queries on event data and formats pointer data as text. The base event data keeps no
 * selection or input module of its own but passes such calls on to its event system; once that is
 * gone, reads give an empty reference and setting the selection does nothing.
 */
#include "platform/engine/ui/EventData.h"

#include <sstream>

#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Raycasters.h"

namespace Engine {
namespace {

std::string NameOf(const Ref<GameObject>& go) {
    const auto p = go.Lock();
    return p ? p->Name() : "Null";
}

std::string Text(const Vector2& v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ")";
    return s.str();
}

} // namespace

bool RaycastResult::isValid() const {
    // A hit needs both an object and the module that reported it, so a default result with neither
    // is not valid.
    return static_cast<bool>(gameObject) && static_cast<bool>(module);
}

Ref<BaseInputModule> BaseEventData::currentInputModule() const {
    const auto es = eventSystem_.Lock();
    return es ? es->currentInputModule() : Ref<BaseInputModule>();
}

Ref<GameObject> BaseEventData::selectedObject() const {
    const auto es = eventSystem_.Lock();
    return es ? es->currentSelectedGameObject() : Ref<GameObject>();
}

void BaseEventData::SetSelectedObject(const Ref<GameObject>& go) const {
    if (const auto es = eventSystem_.Lock()) {
        es->SetSelectedGameObject(go);
    }
}

std::string PointerEventData::ToString() const {
    std::ostringstream s;
    // Writes two lines, each ending in a newline; objects that are unset or gone appear as "Null".
    s << "pointer " << pointerId << " at " << Text(position) << ", moved " << Text(delta)
      << (eligibleForClick ? ", may click" : "") << "\n"
      << "  over " << NameOf(pointerEnter) << ", pressed " << NameOf(pointerPress) << ", dragging "
      << NameOf(pointerDrag) << ", hit " << NameOf(pointerCurrentRaycast.gameObject) << "\n";
    return s.str();
}

} // namespace Engine
