#pragma once
// General utilities that scripts and the system's tools call. Main thread only.

#include <climits>
#include <memory>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Raycasters.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework {

class GameUtility {
public:
    GameUtility() = delete;

    // The canvas that UI goes under: among the enabled root canvases of the loaded scenes, the
    // screen-space overlay one with the greatest sorting order when there is an overlay one, else
    // the one whose camera has the greatest depth; the first found wins a tie; none without one.
    static std::shared_ptr<Engine::Canvas> GetRootCanvas();
    // The greatest sorting order among the enabled canvases of the loaded scenes; INT_MIN without one.
    static int GetMaxCanvasSortingOrder();
    // Puts the object above every other canvas: a canvas of its own sorting above the greatest
    // order (counted with the new canvas, so at least 1), and a UI ray-caster so that it receives
    // UI input; answers the ray-caster.
    static std::shared_ptr<Engine::GraphicRaycaster>
    AddMaxSortingOrderCanvas(const std::shared_ptr<Engine::GameObject>& go);
};

ORBINA_TYPE(GameUtility, "Orbina.Framework.GameUtility", "orbina_framework_utilities") {
    using G = GameUtility;
    using S = Runtime::MemberFlags;
    t.Method<&G::GetRootCanvas>("GetRootCanvas", S::Static);
    t.Method<&G::GetMaxCanvasSortingOrder>("GetMaxCanvasSortingOrder", S::Static);
    t.Method<&G::AddMaxSortingOrderCanvas>("AddMaxSortingOrderCanvas", S::Static);
}

} // namespace Orbina::Framework
