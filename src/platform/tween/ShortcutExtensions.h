#pragma once
// Tweens of a transform's placement, made in one call. Each tween is a free tween targeting the
// transform: once the transform's object is destroyed the tween kills itself. A null transform is
// a Runtime::ArgumentNullException.

#include <memory>
#include <vector>

#include "platform/engine/Transform.h"
#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace Tween {

class ShortcutExtensions {
public:
    ShortcutExtensions() = delete;

    using TransformPtr = std::shared_ptr<Engine::Transform>;

    // The world or local position to `endValue`.
    static std::shared_ptr<Vector3Tweener> Move(const TransformPtr& target, Engine::Vector3 endValue,
                                                float duration);
    static std::shared_ptr<Vector3Tweener> LocalMove(const TransformPtr& target, Engine::Vector3 endValue,
                                                     float duration);
    // One coordinate of the local position; the other two stay free to change meanwhile.
    static std::shared_ptr<Vector3Tweener> LocalMoveX(const TransformPtr& target, float endValue,
                                                      float duration);
    static std::shared_ptr<Vector3Tweener> LocalMoveY(const TransformPtr& target, float endValue,
                                                      float duration);
    static std::shared_ptr<Vector3Tweener> LocalMoveZ(const TransformPtr& target, float endValue,
                                                      float duration);
    // The world or local rotation to the Euler angles `endValue` (degrees).
    static std::shared_ptr<QuaternionTweener> Rotate(const TransformPtr& target, Engine::Vector3 endValue,
                                                     float duration, RotateMode mode = RotateMode::Fast);
    static std::shared_ptr<QuaternionTweener> LocalRotate(const TransformPtr& target,
                                                          Engine::Vector3 endValue, float duration,
                                                          RotateMode mode = RotateMode::Fast);
    // The local scale to `endValue`.
    static std::shared_ptr<Vector3Tweener> Scale(const TransformPtr& target, Engine::Vector3 endValue,
                                                 float duration);
    // The world or local position along a path through `waypoints` (see PathTweener).
    static std::shared_ptr<Tweener> Path(const TransformPtr& target, std::vector<Engine::Vector3> waypoints,
                                         float duration, PathType pathType = PathType::Linear,
                                         PathMode pathMode = PathMode::Full3D);
    static std::shared_ptr<Tweener> LocalPath(const TransformPtr& target,
                                              std::vector<Engine::Vector3> waypoints, float duration,
                                              PathType pathType = PathType::Linear,
                                              PathMode pathMode = PathMode::Full3D);
};

ORBINA_TYPE(ShortcutExtensions, "Tween.ShortcutExtensions", "Glidex") {
    using X = ShortcutExtensions;
    t.Method<&X::Move>("Move");
    t.Method<&X::LocalMove>("LocalMove");
    t.Method<&X::LocalMoveX>("LocalMoveX");
    t.Method<&X::LocalMoveY>("LocalMoveY");
    t.Method<&X::LocalMoveZ>("LocalMoveZ");
    t.Method<&X::Rotate>("Rotate").Defaults({Runtime::Box(RotateMode::Fast)});
    t.Method<&X::LocalRotate>("LocalRotate").Defaults({Runtime::Box(RotateMode::Fast)});
    t.Method<&X::Scale>("Scale");
    t.Method<&X::Path>("Path").Defaults({Runtime::Box(PathType::Linear), Runtime::Box(PathMode::Full3D)});
    t.Method<&X::LocalPath>("LocalPath")
        .Defaults({Runtime::Box(PathType::Linear), Runtime::Box(PathMode::Full3D)});
}

} // namespace Tween
