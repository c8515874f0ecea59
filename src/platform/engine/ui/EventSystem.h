#pragma once
// The UI event system: one current instance; each frame it updates the input modules on its own
// object, makes the first enabled module that wants to run the current one (deactivating the one
// before) and lets it process. An error thrown while a module processes is logged; the frame goes
// on.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ui/EventData.h"

namespace Engine {

class BaseInputModule;

class EventSystem : public Behaviour {
public:
    static Ref<EventSystem> current();
    static void SetCurrent(const Ref<EventSystem>& system);

    Ref<BaseInputModule> currentInputModule() const { return currentInputModule_; }
    Ref<Engine::GameObject> currentSelectedGameObject() const { return selected_; }
    // Sends deselect to the old selection and select to the new one.
    void SetSelectedGameObject(const Ref<Engine::GameObject>& selected);
    bool isFocused() const { return hasFocus_; }
    int pixelDragThreshold = 10;

    // Every enabled ray-caster's hits at the record's position, front-most first.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& raycastResults) const;
    // Chooses the module again right away (after modules were added or removed).
    void UpdateModules();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override { hasFocus_ = hasFocus; }

private:
    void ChangeModule(const Ref<BaseInputModule>& module);

    Ref<BaseInputModule> currentInputModule_;
    Ref<Engine::GameObject> selected_;
    bool hasFocus_ = true;
    bool selecting_ = false;
};

inline std::shared_ptr<EventSystem> CurrentEventSystemForScripts() {
    return EventSystem::current().Lock();
}
inline std::shared_ptr<Engine::GameObject> SelectedObjectForScripts(const EventSystem& e) {
    return e.currentSelectedGameObject().Lock();
}

ORBINA_TYPE(EventSystem, "Vireo.EventSystems.EventSystem", "Vireo.UI") {
    t.Base<Object>();
    t.Property<&CurrentEventSystemForScripts>("current", Runtime::MemberFlags::Static);
    t.Property<&SelectedObjectForScripts>("currentSelectedGameObject");
    t.Property<&EventSystem::isFocused>("isFocused");
}

} // namespace Engine
