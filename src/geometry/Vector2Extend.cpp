/*
 * Carries 2D points through a transform's 3D point mapping by adding z = 0 and dropping the
 * resulting z.
 */
#include "geometry/Vector2Extend.h"

namespace Orbina::Modules::External::MathLib {

Engine::Vector2 Vector2Extend::ToWorld(const Engine::Vector2& point, const Engine::Transform& tf) {
    const Engine::Vector3 world = tf.TransformPoint(Engine::Vector3(point.x, point.y, 0.0f));
    return Engine::Vector2(world.x, world.y);
}

Engine::Vector2 Vector2Extend::ToLocal(const Engine::Vector2& worldPoint, const Engine::Transform& tf) {
    const Engine::Vector3 local = tf.InverseTransformPoint(Engine::Vector3(worldPoint.x, worldPoint.y, 0.0f));
    // If the object is tilted about x or y, the dropped z matters and ToWorld need not give
    // worldPoint back.
    return Engine::Vector2(local.x, local.y);
}

} // namespace Orbina::Modules::External::MathLib
