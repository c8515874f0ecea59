#pragma once
// Input modules of the event system. The pointer module keeps a pointer record per pointer id and
// a ray-cast result cache; the standalone module drives pointer down, up and click from the mouse
// or the first touch.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ui/EventData.h"

namespace Engine {

class EventSystem;

class BaseInputModule : public Behaviour {
public:
    Ref<Engine::EventSystem> eventSystem() const;

    virtual void Process() = 0;
    virtual void UpdateModule() {}
    virtual bool ShouldActivateModule() { return IsActiveAndEnabled(); }
    virtual void ActivateModule() {}
    virtual void DeactivateModule() {}
    virtual std::string ToString() const { return Name(); }

    void OnEnable() override;
    void OnDisable() override;

protected:
    std::vector<RaycastResult> m_RaycastResultCache;
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& candidates);
};

class PointerInputModule : public BaseInputModule {
public:
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;

protected:
    // The record of `id`; made when missing and `create`. Returns whether it was made now.
    bool GetPointerData(int id, std::shared_ptr<PointerEventData>& data, bool create);
    void RemovePointerData(const std::shared_ptr<PointerEventData>& data);
    void ClearSelection();
    std::string PointerDataText() const;

    std::map<int, std::shared_ptr<PointerEventData>> m_PointerData;
};

class StandaloneInputModule : public PointerInputModule {
public:
    void Process() override;
    void DeactivateModule() override;

private:
    // Ray-casts under the pointer and records the front-most hit; false without an event system.
    bool CastUnder(PointerEventData& data);
    void Press(const std::shared_ptr<PointerEventData>& data);
    void Release(const std::shared_ptr<PointerEventData>& data);
};

ORBINA_TYPE(BaseInputModule, "Vireo.EventSystems.BaseInputModule", "Vireo.UI") {
    t.Base<Object>();
    t.Abstract();
}
ORBINA_TYPE(PointerInputModule, "Vireo.EventSystems.PointerInputModule", "Vireo.UI") {
    t.Base<BaseInputModule>();
    t.Abstract();
}
ORBINA_TYPE(StandaloneInputModule, "Vireo.EventSystems.StandaloneInputModule", "Vireo.UI") {
    t.Base<PointerInputModule>();
}

} // namespace Engine
