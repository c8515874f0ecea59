#pragma once
// Tweens set up on an object in the scene instead of in code: TweenAnimation moves, turns or
// scales its object, TweenPath moves it along waypoints, and TweenVisualManager pauses the
// object's tween components while the object is inactive. A tween component makes its tween when
// it starts (paused unless `autoPlay`) and kills it when it is destroyed; until it has started,
// Play and Pause do nothing and `tween` is null.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Tweening.h"

namespace Tween {

// What TweenAnimation and TweenPath share: the settings of the tween they make.
class TweenComponent : public Engine::Behaviour {
public:
    float duration = 1.0f;
    float delay = 0.0f;
    Ease ease = Tweening::defaultEaseType;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool autoPlay = true;
    bool autoKill = true;
    // "" gives the tween no id.
    std::string id;

    void Play();
    void Pause();
    const std::shared_ptr<::Tween::Tween>& tween() const { return tween_; }

    void Start() override;
    void OnDestroy() override;

protected:
    TweenComponent() = default;
    // A copy has the settings and no tween of its own.
    TweenComponent(const TweenComponent& other);

    // The tween of this component's object, made from the fields of the component type.
    virtual std::shared_ptr<::Tween::Tween> CreateTween() = 0;
    std::shared_ptr<Engine::Transform> OwnTransform() const;

private:
    std::shared_ptr<::Tween::Tween> tween_;
};

class TweenAnimation final : public TweenComponent {
public:
    enum class AnimationType { Move = 0, LocalMove = 1, Rotate = 2, LocalRotate = 3, Scale = 4 };

    TweenAnimation() = default;

    AnimationType animationType = AnimationType::LocalMove;
    // A position, Euler angles in degrees, or a scale, by the animation type.
    Engine::Vector3 endValue;

protected:
    std::shared_ptr<::Tween::Tween> CreateTween() override;
};

class TweenPath final : public TweenComponent {
public:
    TweenPath() = default;

    std::vector<Engine::Vector3> waypoints;
    PathType pathType = PathType::Linear;
    PathMode pathMode = PathMode::Full3D;
    // Waypoints in the parent's space (the local position) rather than the world's.
    bool isLocal = true;

protected:
    std::shared_ptr<::Tween::Tween> CreateTween() override;
};

class TweenVisualManager final : public Engine::Behaviour {
public:
    TweenVisualManager() = default;

    void OnEnable() override;
    void OnDisable() override;
};

namespace detail {
// Components come with their object (GameObject::AddComponent): scripts cannot make one.
template <class T>
void DescribeTweenComponent(Runtime::TypeBuilder<T>& t) {
    t.template Base<Engine::Object>();
    t.Abstract();
    t.template Field<&T::duration>("duration");
    t.template Field<&T::delay>("delay");
    t.template Field<&T::ease>("ease");
    t.template Field<&T::loops>("loops");
    t.template Field<&T::loopType>("loopType");
    t.template Field<&T::autoPlay>("autoPlay");
    t.template Field<&T::autoKill>("autoKill");
    t.template Field<&T::id>("id");
    t.template Method<&T::Play>("Play");
    t.template Method<&T::Pause>("Pause");
    t.template Property<&T::tween>("tween");
}
} // namespace detail

ORBINA_TYPE(TweenAnimation::AnimationType, "Tween.TweenAnimation+AnimationType", "Glidex") {
    ORBINA_ENUM_VALUE(Move);
    ORBINA_ENUM_VALUE(LocalMove);
    ORBINA_ENUM_VALUE(Rotate);
    ORBINA_ENUM_VALUE(LocalRotate);
    ORBINA_ENUM_VALUE(Scale);
}
ORBINA_TYPE(TweenAnimation, "Tween.TweenAnimation", "Glidex") {
    detail::DescribeTweenComponent(t);
    ORBINA_FIELD(animationType);
    ORBINA_FIELD(endValue);
}
ORBINA_TYPE(TweenPath, "Tween.TweenPath", "Glidex") {
    detail::DescribeTweenComponent(t);
    ORBINA_FIELD(waypoints);
    ORBINA_FIELD(pathType);
    ORBINA_FIELD(pathMode);
    ORBINA_FIELD(isLocal);
}
ORBINA_TYPE(TweenVisualManager, "Tween.TweenVisualManager", "Glidex") {
    t.Base<Engine::Object>();
    t.Abstract();
}

} // namespace Tween
