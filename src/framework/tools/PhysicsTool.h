#pragma once
// 3D ray casts from the pointer through the main camera, or along a line. A layer number names the
// mask of its one layer (bit `layer` modulo 32); the "Layers" forms take the mask itself.

#include <optional>

#include "platform/engine/EngineTypes.h"
#include "platform/engine/Physics.h"

namespace Orbina::Framework::Tools {

class PhysicsTool {
public:
    PhysicsTool() = delete;

    // True when the line from begin to end hits a collider; `hit` holds what it hit.
    static bool Linecast(const Engine::Vector3& begin, const Engine::Vector3& end, Engine::RaycastHit& hit);
    // Nothing without a main camera.
    static std::optional<Engine::RaycastHit> RayCastLayer(int distance, int layer);
    static std::optional<Engine::RaycastHit> RayCastLayers(int distance, int layer);
    static std::optional<Engine::RaycastHit>
    LineCastLayer(const Engine::Vector3& origin, const Engine::Vector3& direction, int distance, int layer);
    static std::optional<Engine::RaycastHit>
    LineCastLayers(const Engine::Vector3& origin, const Engine::Vector3& direction, int distance, int layer);
};

} // namespace Orbina::Framework::Tools
