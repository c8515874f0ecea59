#pragma once
// The tween helper scripts use: tweens between two given values that hand each step's value to a
// Lua function, and kills by id.

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/EngineTypes.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace Orbina::Framework {

class GlidexExtension {
public:
    GlidexExtension() = delete;
    using TweenerPtr = std::shared_ptr<::Tween::Tweener>;
    // Called with each step's value, boxed.
    using Setter = std::function<void(Runtime::Boxed)>;
    using Complete = std::function<void()>;

    // A tween from `start` to `to` over `duration` seconds whose getter always answers `start`;
    // `complete`, when given, is called once the tween completes. A rotation goes the shorter way
    // round on each axis.
    static TweenerPtr To(float start, float to, float duration, const Setter& setter,
                         const Complete& complete);
    static TweenerPtr To(const Engine::Color& start, const Engine::Color& to, float duration,
                         const Setter& setter, const Complete& complete);
    static TweenerPtr To(const Engine::Vector3& start, const Engine::Vector3& to, float duration,
                         const Setter& setter, const Complete& complete);
    static TweenerPtr To(const Engine::Quaternion& start, const Engine::Quaternion& to, float duration,
                         const Setter& setter, const Complete& complete);
    static TweenerPtr To(const Engine::Rect& start, const Engine::Rect& to, float duration,
                         const Setter& setter, const Complete& complete);
    static TweenerPtr To(const Engine::RectOffset& start, const Engine::RectOffset& to, float duration,
                         const Setter& setter, const Complete& complete);

    // Kills every tween of that id, completing it first when `complete`.
    static void KillByString(const std::string& targetOrId, bool complete);
    static void KillByInt(int targetOrId, bool complete);
    // Declared for scripts; they set nothing.
    static void SetIdByString(const std::shared_ptr<::Tween::Tween>& tween, const std::string& id);
    static void SetIdByInt(const std::shared_ptr<::Tween::Tween>& tween, int id);
};

ORBINA_TYPE(GlidexExtension, "Orbina.Framework.GlidexExtension", "orbina_framework_utilities") {
    using G = GlidexExtension;
    using S = Runtime::MemberFlags;
#define ORBINA_GLIDEX_TO(Value)                                                                              \
    t.Method<static_cast<G::TweenerPtr (*)(Value, Value, float, const G::Setter&, const G::Complete&)>(      \
        &G::To)>("To", S::Static)                                                                            \
        .Defaults({Runtime::Boxed()})
    ORBINA_GLIDEX_TO(float);
    ORBINA_GLIDEX_TO(const Engine::Color&);
    ORBINA_GLIDEX_TO(const Engine::Vector3&);
    ORBINA_GLIDEX_TO(const Engine::Quaternion&);
    ORBINA_GLIDEX_TO(const Engine::Rect&);
    ORBINA_GLIDEX_TO(const Engine::RectOffset&);
#undef ORBINA_GLIDEX_TO
    t.Method<&G::KillByString>("KillByString", S::Static).Defaults({Runtime::Boxed(false)});
    t.Method<&G::KillByInt>("KillByInt", S::Static).Defaults({Runtime::Boxed(false)});
    t.Method<&G::SetIdByString>("SetIdByString", S::Static);
    t.Method<&G::SetIdByInt>("SetIdByInt", S::Static);
}

} // namespace Orbina::Framework
