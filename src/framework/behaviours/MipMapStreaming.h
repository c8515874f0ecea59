#pragma once
// Lowers the texture quality while it exists: when it starts it switches mip streaming on, lets
// streaming drop up to maxLevel mip levels of a texture and makes every texture skip masterLevel
// levels. Destroyed after it started, it puts back the texture limit it found at its start.

#include "platform/engine/Behaviour.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Lunexs {

class MipMapStreaming : public Engine::Behaviour {
public:
    int maxLevel = 2;
    int masterLevel = 2;

    MipMapStreaming() = default;
    MipMapStreaming(const MipMapStreaming& other)
        : Behaviour(other), maxLevel(other.maxLevel), masterLevel(other.masterLevel) {}

    void Start() override;
    void OnDestroy() override;

private:
    bool started_ = false;
    int limitBefore_ = 0;
};

ORBINA_TYPE(MipMapStreaming, "Orbina.Framework.Lunexs.MipMapStreaming", "orbina_framework_behaviours") {
    t.Base<Engine::Object>();
    ORBINA_FIELD(maxLevel);
    ORBINA_FIELD(masterLevel);
}

} // namespace Orbina::Framework::Lunexs
