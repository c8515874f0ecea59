/*
 * Builds tweens that read and write a transform's position, rotation or scale. The public methods
 * pick world or local space and the axis or mode, then go through shared helpers: the target is
 * checked, a getter and setter are bound to it, the tween is made and its options set, and it is
 * given its target and handed to Tweening. The start value is read when the tween starts, not when
 * it is made.
 */
#include "platform/tween/ShortcutExtensions.h"

#include "platform/tween/PathTween.h"
#include "platform/tween/Tweening.h"

namespace Tween {
namespace {

using Engine::Quaternion;
using Engine::Transform;
using Engine::Vector3;

// Throws before any tween exists, so a null target leaves nothing behind in Tweening.
Engine::Ref<Transform> Checked(const ShortcutExtensions::TransformPtr& target) {
    if (!target)
        throw Runtime::ArgumentNullException("target");
    return Engine::Ref<Transform>(target);
}

// A free tween targeting the transform.
template <class T>
std::shared_ptr<T> Started(std::shared_ptr<T> tween, const Engine::Ref<Transform>& target) {
    // The target is set before tracking, so the tween can already notice a destroyed transform at
    // its first step.
    tween->SetTarget(target);
    Tweening::Track(tween);
    return tween;
}

// The getter and setter of one placement value of the transform, reached through member functions.
template <class V>
std::pair<Core::TweenGetter<V>, Core::TweenSetter<V>>
Access(const Engine::Ref<Transform>& target, V (Transform::*get)() const, void (Transform::*set)(const V&)) {
    // Both callables hold the reference and look the transform up again on each call, because it
    // may be destroyed between two steps. The getter then answers a default value and the setter
    // does nothing.
    return {[target, get] {
                auto* t = target.Get();
                return t ? (t->*get)() : V{};
            },
            [target, set](V v) {
                if (auto* t = target.Get())
                    (t->*set)(v);
            }};
}

std::shared_ptr<Vector3Tweener> MoveTween(const ShortcutExtensions::TransformPtr& target, Vector3 endValue,
                                          float duration, bool local, AxisConstraint axis) {
    const auto ref = Checked(target);
    // Both branches give the same pair type, so the space is chosen once here and the tween itself
    // never knows it.
    auto [get, set] = local ? Access(ref, &Transform::LocalPosition, &Transform::SetLocalPosition)
                            : Access(ref, &Transform::Position, &Transform::SetPosition);
    auto tween = std::make_shared<Vector3Tweener>(std::move(get), std::move(set), endValue, duration);
    // Read at each step, so setting it after construction is early enough. With an axis, the tween
    // re-reads the current value and replaces only that component.
    tween->plugOptions.axisConstraint = axis;
    return Started(std::move(tween), ref);
}

// endValue stays in Euler angles while the accessors work in quaternions; the tween converts at
// each step according to mode.
std::shared_ptr<QuaternionTweener> RotateTween(const ShortcutExtensions::TransformPtr& target,
                                               Vector3 endValue, float duration, RotateMode mode,
                                               bool local) {
    const auto ref = Checked(target);
    auto [get, set] = local ? Access(ref, &Transform::LocalRotation, &Transform::SetLocalRotation)
                            : Access(ref, &Transform::Rotation, &Transform::SetRotation);
    auto tween = std::make_shared<QuaternionTweener>(std::move(get), std::move(set), endValue, duration);
    tween->plugOptions.rotateMode = mode;
    return Started(std::move(tween), ref);
}

// The getter supplies the path's first point, so the waypoints need to be in the same space as the
// accessors. An empty list makes the PathTweener constructor throw before anything is tracked.
std::shared_ptr<Tweener> PathTween(const ShortcutExtensions::TransformPtr& target,
                                   std::vector<Vector3> waypoints, float duration, PathType pathType,
                                   bool local) {
    const auto ref = Checked(target);
    auto [get, set] = local ? Access(ref, &Transform::LocalPosition, &Transform::SetLocalPosition)
                            : Access(ref, &Transform::Position, &Transform::SetPosition);
    return Started(std::make_shared<PathTweener>(std::move(get), std::move(set), std::move(waypoints),
                                                 duration, pathType),
                   ref);
}

} // namespace

std::shared_ptr<Vector3Tweener> ShortcutExtensions::Move(const TransformPtr& target, Vector3 endValue,
                                                         float duration) {
    return MoveTween(target, endValue, duration, false, AxisConstraint::None);
}

std::shared_ptr<Vector3Tweener> ShortcutExtensions::LocalMove(const TransformPtr& target, Vector3 endValue,
                                                              float duration) {
    return MoveTween(target, endValue, duration, true, AxisConstraint::None);
}

// The zeros are placeholders: the X constraint keeps them from being written. LocalMoveX(target,
// 5, 1) on (1, 2, 3) ends at (5, 2, 3) if nothing else moves it.
std::shared_ptr<Vector3Tweener> ShortcutExtensions::LocalMoveX(const TransformPtr& target, float endValue,
                                                               float duration) {
    return MoveTween(target, Vector3(endValue, 0, 0), duration, true, AxisConstraint::X);
}

std::shared_ptr<Vector3Tweener> ShortcutExtensions::LocalMoveY(const TransformPtr& target, float endValue,
                                                               float duration) {
    return MoveTween(target, Vector3(0, endValue, 0), duration, true, AxisConstraint::Y);
}

std::shared_ptr<Vector3Tweener> ShortcutExtensions::LocalMoveZ(const TransformPtr& target, float endValue,
                                                               float duration) {
    return MoveTween(target, Vector3(0, 0, endValue), duration, true, AxisConstraint::Z);
}

std::shared_ptr<QuaternionTweener> ShortcutExtensions::Rotate(const TransformPtr& target, Vector3 endValue,
                                                              float duration, RotateMode mode) {
    return RotateTween(target, endValue, duration, mode, false);
}

std::shared_ptr<QuaternionTweener> ShortcutExtensions::LocalRotate(const TransformPtr& target,
                                                                   Vector3 endValue, float duration,
                                                                   RotateMode mode) {
    return RotateTween(target, endValue, duration, mode, true);
}

// Works on the local scale and leaves the axis constraint at None, so the whole vector is written
// at each step.
std::shared_ptr<Vector3Tweener> ShortcutExtensions::Scale(const TransformPtr& target, Vector3 endValue,
                                                          float duration) {
    const auto ref = Checked(target);
    auto [get, set] = Access(ref, &Transform::LocalScale, &Transform::SetLocalScale);
    return Started(std::make_shared<Vector3Tweener>(std::move(get), std::move(set), endValue, duration), ref);
}

// The waypoints are moved on, not copied; the unnamed last parameter is dropped here.
std::shared_ptr<Tweener> ShortcutExtensions::Path(const TransformPtr& target, std::vector<Vector3> waypoints,
                                                  float duration, PathType pathType, PathMode) {
    return PathTween(target, std::move(waypoints), duration, pathType, false);
}

std::shared_ptr<Tweener> ShortcutExtensions::LocalPath(const TransformPtr& target,
                                                       std::vector<Vector3> waypoints, float duration,
                                                       PathType pathType, PathMode) {
    return PathTween(target, std::move(waypoints), duration, pathType, true);
}

} // namespace Tween
