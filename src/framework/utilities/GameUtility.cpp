#include "framework/utilities/GameUtility.h"

#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Object.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework {

namespace {

std::vector<std::shared_ptr<Engine::Canvas>> EnabledCanvases() {
    std::vector<std::shared_ptr<Engine::Canvas>> out;
    for (const auto& ref : Engine::Object::FindObjectsOfType<Engine::Canvas>())
        if (auto c = ref.Lock(); c && c->Enabled())
            out.push_back(std::move(c));
    return out;
}

} // namespace

std::shared_ptr<Engine::Canvas> GameUtility::GetRootCanvas() {
    std::shared_ptr<Engine::Canvas> overlay;
    std::shared_ptr<Engine::Canvas> byCamera;
    float bestDepth = 0.0f;
    for (const auto& c : EnabledCanvases()) {
        if (!c->isRootCanvas())
            continue;
        if (c->renderMode == Engine::RenderMode::ScreenSpaceOverlay) {
            if (!overlay || c->sortingOrder > overlay->sortingOrder)
                overlay = c;
        } else if (auto camera = c->worldCamera.Lock()) {
            if (!byCamera || camera->depth > bestDepth) {
                byCamera = c;
                bestDepth = camera->depth;
            }
        }
    }
    return overlay ? overlay : byCamera;
}

int GameUtility::GetMaxCanvasSortingOrder() {
    int best = INT_MIN;
    for (const auto& c : EnabledCanvases())
        best = std::max(best, c->sortingOrder);
    return best;
}

std::shared_ptr<Engine::GraphicRaycaster>
GameUtility::AddMaxSortingOrderCanvas(const std::shared_ptr<Engine::GameObject>& go) {
    if (!go || go->IsDestroyed())
        throw Runtime::NullReferenceException("No object: the scene object is null.");
    auto canvas = go->AddComponent<Engine::Canvas>().Lock();
    canvas->overrideSorting = true;
    canvas->sortingOrder = GetMaxCanvasSortingOrder() + 1;
    return go->AddComponent<Engine::GraphicRaycaster>().Lock();
}

} // namespace Orbina::Framework
