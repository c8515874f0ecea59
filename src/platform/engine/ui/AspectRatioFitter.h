/*
 * Holds an aspect mode and a ratio as plain public data and describes both the class and its
 * nested enum to the type registry. The class declares no methods of its own; a new fitter starts
 * at mode None with a ratio of 1.
 */
#pragma once
// Keeps a UI rectangle at an aspect ratio (width over height) by the fitter's mode.

#include "platform/engine/Behaviour.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

class AspectRatioFitter : public Behaviour {
public:
    enum class AspectMode {
        None = 0,
        WidthControlsHeight = 1,
        HeightControlsWidth = 2,
        FitInParent = 3,
        EnvelopeParent = 4
    };

    AspectMode aspectMode = AspectMode::None;
    float aspectRatio = 1.0f;
};

ORBINA_TYPE(AspectRatioFitter::AspectMode, "Vireo.UI.AspectRatioFitter+AspectMode", "Vireo.UI") {
    using E = AspectRatioFitter::AspectMode;
    // The registered names repeat the enumerators, so a mode that is added or renamed needs its
    // line here too.
    t.Value("None", E::None);
    t.Value("WidthControlsHeight", E::WidthControlsHeight);
    t.Value("HeightControlsWidth", E::HeightControlsWidth);
    t.Value("FitInParent", E::FitInParent);
    t.Value("EnvelopeParent", E::EnvelopeParent);
}
ORBINA_TYPE(AspectRatioFitter, "Vireo.UI.AspectRatioFitter", "Vireo.UI") {
    t.Base<Object>();
    ORBINA_FIELD(aspectMode);
    ORBINA_FIELD(aspectRatio);
}

} // namespace Engine
