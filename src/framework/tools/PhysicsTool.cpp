/*
 * Turns the pointer or a caller's line into a ray cast and answers with an optional hit. The
 * pointer forms build the ray through the main camera at the current mouse position, the line
 * forms from an origin and direction, and both end in the same cast. Linecast goes straight to the
 * engine and fills the caller's hit instead.
 */
#include "framework/tools/PhysicsTool.h"

#include "platform/engine/Camera.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/ui/Input.h"

namespace Orbina::Framework::Tools {

using namespace Engine;

namespace {

std::optional<RaycastHit> Cast(const Ray& ray, int distance, int mask) {
    RaycastHit hit;
    if (Physics::Raycast(ray, hit, static_cast<float>(distance), mask)) {
        return hit;
    }
    return std::nullopt;
}

std::optional<RaycastHit> FromPointer(int distance, int mask) {
    auto camera = Camera::main().Lock();
    if (!camera) {
        return std::nullopt;
    }
    return Cast(camera->ScreenPointToRay(Input::MousePosition()), distance, mask);
}

} // namespace

bool PhysicsTool::Linecast(const Vector3& begin, const Vector3& end, RaycastHit& hit) {
    return Physics::Linecast(begin, end, hit);
}

std::optional<RaycastHit> PhysicsTool::RayCastLayer(int distance, int layer) {
    return FromPointer(distance, LayerMask::LayerBit(layer));
}

// Here `layer` is already a mask: 40 (8 + 32) tests layers 3 and 5 together, whereas RayCastLayer
// turns the number 3 into the mask 8.
std::optional<RaycastHit> PhysicsTool::RayCastLayers(int distance, int layer) {
    return FromPointer(distance, layer);
}

std::optional<RaycastHit> PhysicsTool::LineCastLayer(const Vector3& origin, const Vector3& direction,
                                                     int distance, int layer) {
    // The editor draws a red line from origin to origin + direction * distance here; a headless
    // run has nothing to draw it in.
    return Cast(Ray(origin, direction), distance, LayerMask::LayerBit(layer));
}

std::optional<RaycastHit> PhysicsTool::LineCastLayers(const Vector3& origin, const Vector3& direction,
                                                      int distance, int layer) {
    return Cast(Ray(origin, direction), distance, layer);
}

} // namespace Orbina::Framework::Tools
