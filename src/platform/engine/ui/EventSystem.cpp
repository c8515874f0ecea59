/*
 * Holds the current event system in one static slot and ties input modules, ray-casters and
 * selection together. Enabling a system fills the slot if it is empty, and Update does nothing for
 * a system that is not in it. While processing, a module calls back into RaycastAll to learn what
 * lies under the pointer. Selection changes send their events through ExecuteEvents, and switches
 * from one module to another go through ChangeModule.
 */
#include "platform/engine/ui/EventSystem.h"

#include <algorithm>
#include <climits>

#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/ui/ExecuteEvents.h"
#include "platform/engine/ui/InputModules.h"
#include "platform/engine/ui/Raycasters.h"

namespace Engine {
namespace {

// A function-local static is built on first use, so callers do not depend on the order in which
// static objects are initialised.
Ref<EventSystem>& Current() {
    static Ref<EventSystem> current;
    return current;
}

float CameraDepth(const Ref<BaseRaycaster>& module) {
    const auto r = module.Lock();
    const auto c = r ? r->eventCamera().Lock() : nullptr;
    return c ? c->depth : 0.0f;
}

} // namespace

Ref<EventSystem> EventSystem::current() {
    return Current();
}
void EventSystem::SetCurrent(const Ref<EventSystem>& system) {
    Current() = system;
}

void EventSystem::OnEnable() {
    if (!Current()) {
        Current() = Ref<EventSystem>(std::static_pointer_cast<EventSystem>(shared_from_this()));
    }
}

void EventSystem::OnDisable() {
    // Disabling a system that is not current must leave the slot to its holder.
    if (Current().Lock().get() == this) {
        Current() = nullptr;
    }
    if (const auto m = currentInputModule_.Lock()) {
        m->DeactivateModule();
    }
    currentInputModule_ = nullptr;
}

void EventSystem::SetSelectedGameObject(const Ref<Engine::GameObject>& selected) {
    // The flag drops calls made from inside a deselect or select handler, so a handler cannot
    // start a nested change. Choosing the object that is already selected sends no events.
    if (selecting_ || selected == selected_) {
        return;
    }
    selecting_ = true;
    BaseEventData data(Ref<EventSystem>(std::static_pointer_cast<EventSystem>(shared_from_this())));
    // Runs before selected_ changes, so a deselect handler that asks for the selection still gets
    // the old object; a select handler gets the new one.
    ExecuteEvents::Execute<IDeselectHandler>(selected_, data, &ExecuteEvents::deselectHandler);
    selected_ = selected;
    ExecuteEvents::Execute<ISelectHandler>(selected_, data, &ExecuteEvents::selectHandler);
    selecting_ = false;
}

void EventSystem::RaycastAll(const PointerEventData& eventData,
                             std::vector<RaycastResult>& raycastResults) const {
    raycastResults.clear();
    for (const auto& ref : BaseRaycaster::All()) {
        const auto r = ref.Lock();
        if (r && r->IsActiveAndEnabled()) {
            r->Raycast(eventData, raycastResults);
        }
    }
    std::stable_sort(raycastResults.begin(), raycastResults.end(),
                     [](const RaycastResult& a, const RaycastResult& b) {
                         if (a.module != b.module) {
                             const auto ma = a.module.Lock();
                             const auto mb = b.module.Lock();
                             // A hit whose module no longer exists gets the lowest priority, which
                             // puts it behind hits of a live module with any higher value.
                             const int pa = ma ? ma->sortOrderPriority() : INT_MIN;
                             const int pb = mb ? mb->sortOrderPriority() : INT_MIN;
                             if (pa != pb) {
                                 return pa > pb;
                             }
                             const float da = CameraDepth(a.module);
                             const float db = CameraDepth(b.module);
                             if (da != db) {
                                 return da > db;
                             }
                         }
                         if (a.sortingOrder != b.sortingOrder) {
                             return a.sortingOrder > b.sortingOrder;
                         }
                         if (a.depth != b.depth && a.module == b.module) {
                             return a.depth > b.depth;
                         }
                         if (a.distance != b.distance) {
                             return a.distance < b.distance;
                         }
                         return a.index < b.index;
                     });
}

void EventSystem::ChangeModule(const Ref<BaseInputModule>& module) {
    if (module == currentInputModule_) {
        return;
    }
    // The old module deactivates while it is still the current one. The field is changed before
    // ActivateModule, so the new module already finds itself current.
    if (const auto old = currentInputModule_.Lock()) {
        old->DeactivateModule();
    }
    currentInputModule_ = module;
    if (const auto next = module.Lock()) {
        next->ActivateModule();
    }
}

void EventSystem::UpdateModules() {
    Ref<BaseInputModule> chosen;
    for (const auto& ref : GetComponents<BaseInputModule>()) {
        const auto m = ref.Lock();
        if (m && m->IsActiveAndEnabled() && m->ShouldActivateModule()) {
            chosen = ref;
            break;
        }
    }
    if (!chosen) {
        // With no candidate, a current module that is still active and enabled stays, even if its
        // ShouldActivateModule now returns false. It is dropped only when it is gone or disabled.
        if (const auto cur = currentInputModule_.Lock(); !cur || !cur->IsActiveAndEnabled()) {
            ChangeModule(nullptr);
        }
        return;
    }
    ChangeModule(chosen);
}

void EventSystem::Update() {
    if (Current().Lock().get() != this) {
        return;
    }
    // Updates modules that are not current too, before the choice below, so a waiting module can
    // refresh whatever its ShouldActivateModule depends on. The try block is inside the loop so
    // that one failing module does not keep the others from updating.
    for (const auto& ref : GetComponents<BaseInputModule>()) {
        const auto m = ref.Lock();
        if (m && m->IsActiveAndEnabled()) {
            try {
                m->UpdateModule();
            } catch (const std::exception& e) {
                Debug::LogException(e);
            }
        }
    }
    UpdateModules();
    // Read after the choice, so a module that has just become current processes in this same
    // frame.
    if (const auto m = currentInputModule_.Lock()) {
        try {
            m->Process();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
}

} // namespace Engine
