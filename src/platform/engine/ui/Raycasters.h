#pragma once
// Ray-casters: each finds what lies under a screen point in its own world. The graphic ray-caster
// sits on a canvas and hits the canvas's raycast-target graphics (later in drawing order is in
// front); the 2D physics ray-caster sits on a camera and hits 2D colliders (nearer the camera is
// in front). Every enabled ray-caster registers itself for the event system's RaycastAll.

#include <climits>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ui/EventData.h"

namespace Engine {

class Camera;

class BaseRaycaster : public Behaviour {
public:
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
    virtual Ref<Camera> eventCamera() const = 0;
    // Ray-casters of higher priority come first in RaycastAll's results.
    virtual int sortOrderPriority() const { return INT_MIN; }

    void OnEnable() override;
    void OnDisable() override;

    // The enabled ray-casters in the order they were enabled.
    static std::vector<Ref<BaseRaycaster>> All();
};

class GraphicRaycaster : public BaseRaycaster {
public:
    bool ignoreReversedGraphics = true;
    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
    Ref<Camera> eventCamera() const override;
    int sortOrderPriority() const override;
};

class Physics2DRaycaster : public BaseRaycaster {
public:
    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
    Ref<Camera> eventCamera() const override;
};

ORBINA_TYPE(BaseRaycaster, "Vireo.EventSystems.BaseRaycaster", "Vireo.UI") {
    t.Base<Object>();
    t.Abstract();
}
ORBINA_TYPE(GraphicRaycaster, "Vireo.UI.GraphicRaycaster", "Vireo.UI") {
    t.Base<BaseRaycaster>();
}
ORBINA_TYPE(Physics2DRaycaster, "Vireo.EventSystems.Physics2DRaycaster", "Vireo.UI") {
    t.Base<BaseRaycaster>();
}

} // namespace Engine
