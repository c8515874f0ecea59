#pragma once
// The tween functions for UI elements and sprite renderers. The engine stand-in has neither UI
// graphics nor sprite renderers yet, so both modules are known to scripts and offer nothing;
// their functions come with the components they tween.

#include "platform/runtime/TypeRegistry.h"

namespace Tween {

class TweenModuleUI {
public:
    TweenModuleUI() = delete;
};

class TweenModuleSprite {
public:
    TweenModuleSprite() = delete;
};

ORBINA_TYPE(TweenModuleUI, "Tween.TweenModuleUI", "Glidex") {}
ORBINA_TYPE(TweenModuleSprite, "Tween.TweenModuleSprite", "Glidex") {}

} // namespace Tween
