#pragma once
// A minimal orthographic camera: its place is its object's transform, it looks along +z and shows
// orthographicSize world units from the centre to the top edge of the screen.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"

namespace Engine {

class Camera : public Behaviour {
public:
    // The first enabled camera tagged "MainCamera" on an active object, or null.
    static Ref<Camera> main();

    float orthographicSize = 5.0f;
    bool orthographic = true;
    float depth = 0.0f;

    // Screen pixels (z: the distance in front of the camera) to a world point, and back.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
};

inline std::shared_ptr<Camera> MainCameraForScripts() {
    return Camera::main().Lock();
}

ORBINA_TYPE(Camera, "Vireo.Camera", "Vireo.CoreModule") {
    t.Base<Object>();
    t.Property<&MainCameraForScripts>("main", Runtime::MemberFlags::Static);
    ORBINA_FIELD(orthographicSize);
    ORBINA_FIELD(orthographic);
    ORBINA_FIELD(depth);
    ORBINA_METHOD(ScreenToWorldPoint);
    ORBINA_METHOD(WorldToScreenPoint);
}

} // namespace Engine
