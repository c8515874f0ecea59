#pragma once
// Two events that scripts raise and subscribe to around scene transitions.

#include "platform/engine/SceneManager.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::App {

class SceneManager : public Engine::SceneManager {
public:
    static inline Runtime::Event<> onEnterTransitionFinish;
    static inline Runtime::Event<> onExitTransitionStart;

    // Each writes its line to the engine log, then raises its event.
    static void OnEnterTransitionFinish();
    static void OnExitTransitionStart();
};

ORBINA_TYPE(SceneManager, "Orbina.Framework.App.SceneManager", "orbina_framework_ui") {
    using S = SceneManager;
    t.Event<&S::onEnterTransitionFinish>("onEnterTransitionFinish");
    t.Event<&S::onExitTransitionStart>("onExitTransitionStart");
    t.Method<&S::OnEnterTransitionFinish>("OnEnterTransitionFinish", Runtime::MemberFlags::Static);
    t.Method<&S::OnExitTransitionStart>("OnExitTransitionStart", Runtime::MemberFlags::Static);
}

} // namespace Orbina::Framework::App
